// SPDX-License-Identifier: Apache-2.0
#include "ui/language/InterfaceTexts.h"

#include "ui/language/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace vyrn::ui {

// Swaps the application's translators to match the chosen language. Both translators are members,
// so they are taken out of the application before they are destroyed.
InterfaceTexts::~InterfaceTexts()
{
    remove();
}

void InterfaceTexts::remove()
{
    QCoreApplication::removeTranslator(&m_texts);
    QCoreApplication::removeTranslator(&m_qtTexts);
    m_chinese = false;
}

QString InterfaceTexts::install(const char* language)
{
    // Starting from no translators lets a repeated call switch back to English, and leaves English
    // when the load below fails.
    remove();
    const std::string chosen = localeNameForLanguage(language);
    // With an empty language list value(0) is an empty string, which selects English.
    const std::string locale = chosen.empty() ? QLocale::system().uiLanguages().value(0).toStdString() : chosen;
    if (localeWantsChinese(locale) && m_texts.load(QStringLiteral(":/i18n/vyrntool_zh_CN.qm"))) {
        QCoreApplication::installTranslator(&m_texts);
        m_chinese = true;
        // Qt's own texts too (the OK of a message box), when the system has them.
        if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_qtTexts);
    }
    return QString::fromStdString(chosen);
}

} // namespace vyrn::ui
