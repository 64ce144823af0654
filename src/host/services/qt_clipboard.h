#pragma once

#include "platform/clipboard.h"

namespace korva {

// The system clipboard through QGuiApplication.
class QtClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

} // namespace korva
