#include "Messages.h"

#include <cstdio>

namespace {
Msg::Presenter *g_presenter = nullptr;
}

namespace Msg {

Presenter *SetPresenter(Presenter *presenter)
{
    Presenter *previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

Answer Show(const Request &request)
{
    const QByteArray line = (request.caption + QStringLiteral(": ") + request.text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    if (g_presenter)
        return g_presenter->present(request);
    return request.buttons == Buttons::Ok ? Answer::Ok : request.defaultAnswer;
}

} // namespace Msg
