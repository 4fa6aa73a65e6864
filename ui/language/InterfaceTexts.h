// SPDX-License-Identifier: Apache-2.0
// Installs the interface texts the Language attribute asks for: the built-in Simplified
// Chinese texts for a Chinese locale, the English source texts otherwise.
#pragma once

#include <QString>
#include <QTranslator>

namespace vyrn::ui {

class InterfaceTexts
{
public:
    InterfaceTexts() = default;
    ~InterfaceTexts();
    InterfaceTexts(const InterfaceTexts&) = delete;
    InterfaceTexts& operator=(const InterfaceTexts&) = delete;

    // `language`: the attribute's text, or null. Without one the desktop's own language
    // choice applies. Returns the locale name that was chosen ("" for the desktop's).
    QString install(const char* language);
    bool chinese() const { return m_chinese; }

private:
    void remove();

    QTranslator m_texts;
    QTranslator m_qtTexts;
    bool m_chinese = false;
};

} // namespace vyrn::ui
