#pragma once
// An exception must never unwind through Qt's event loop: every handler the
// windows connect runs inside Guarded, which shows the exception's message in the
// error box and lets the program go on.

#include "texts/StoreTexts.h"
#include "ui/Messages.h"

#include <QString>
#include <exception>
#include <utility>

template <class F> auto Guarded(F &&handler)
{
    return [h = std::forward<F>(handler)](auto &&...) {
        try {
            h();
        } catch (const std::exception &e) {
            ShowException(ExceptionText(e));
        }
    };
}
