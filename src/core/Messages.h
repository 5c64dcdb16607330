#pragma once

#include <QString>

// The one seam through which every message box and question of the program passes.
// The text always goes to standard error too, so a start from a terminal explains itself.
// Without a presenter (tests, scripted runs) a box answers with its default button.
namespace Msg {

enum class Icon { Error, Information, Warning, Question };
enum class Buttons { Ok, YesNo, OkCancel };
// Esc or closing a box answers No in a Yes/No box and Cancel in an OK/Cancel box.
enum class Answer { Ok, Yes, No, Cancel };

struct Request
{
    QString caption;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
    bool russianButtons = false;
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    virtual Answer present(const Request &request) = 0;
};

// Installs the presenter (not owned); nullptr removes it. Returns the previous one.
Presenter *SetPresenter(Presenter *presenter);
Answer Show(const Request &request);

} // namespace Msg
