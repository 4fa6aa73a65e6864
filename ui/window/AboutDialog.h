// SPDX-License-Identifier: Apache-2.0
// Help > About: the program's version, and the licences of what it is built from, each text
// read from where the package put it (the licences folder beside the programs on Windows,
// the system's documentation on Linux).
#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QListWidget;
class QPlainTextEdit;

namespace vyrn::ui {

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    struct Licence
    {
        QString component; // "Qt 6"
        QString licence;   // "LGPL-3.0"
        QStringList files; // where its text may be, the first that exists is shown
    };
    // What the programs are built from, in the places this system's package puts the texts.
    static std::vector<Licence> programLicences(const QString& programFolder);

    AboutDialog(const QString& version, std::vector<Licence> licences, QWidget* parent = nullptr);

    // The text shown for the chosen entry (its file's, or a line that says it was not found).
    QString shownText() const;
    void choose(int row);

private:
    std::vector<Licence> m_licences;
    QListWidget* m_list = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

} // namespace vyrn::ui
