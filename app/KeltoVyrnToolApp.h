// The application: opens appConfig.xml, chooses the interface language and runs the main
// window, which is the program's only loop.
#pragma once

#include <QApplication>
#include <QTranslator>

class CKeltoVyrnToolApp : public QApplication
{
public:
    CKeltoVyrnToolApp(int& argc, char** argv);

    // Runs the whole program; false, as there is nothing left to run afterwards.
    bool InitInstance();

    // Installs the texts for the Language attribute of the loaded appConfig.xml. Returns
    // the locale name chosen ("" when the desktop's choice applied).
    QString chooseInterfaceLanguage();

private:
    QTranslator m_texts;
    QTranslator m_qtTexts;
};
