#pragma once

#include "UI/Theme.h"

namespace quillfen::test {

// Views made while it lives take `look`, as they do after the desktop asked for it; the look
// before comes back when it goes.
class ScopedLook {
public:
    explicit ScopedLook(const Theme::Look& look) : before_(Theme::look()) { Theme::setLook(look); }
    ~ScopedLook() { Theme::setLook(before_); }
    ScopedLook(const ScopedLook&) = delete;
    ScopedLook& operator=(const ScopedLook&) = delete;

private:
    Theme::Look before_;
};

}  // namespace quillfen::test
