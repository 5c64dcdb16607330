#pragma once

#include "core/Messages.h"

// Shows the program's messages as modal boxes without a parent window.
class MessageBoxPresenter final : public Msg::Presenter
{
public:
    Msg::Answer present(const Msg::Request &request) override;
};
