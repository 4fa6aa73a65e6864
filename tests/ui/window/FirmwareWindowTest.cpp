// SPDX-License-Identifier: Apache-2.0
// Module → Firmware… driven with the mouse and keyboard against the simulator's flash on a
// real pseudo-terminal: the refusals before anything is sent, the module's own refusal, the
// whole update with its progress, Cancel, a power cut and the update again that resumes,
// and the window that waits (and closes safely) meanwhile.
#include "device/FirmwareCommands.h"
#include "device/FirmwareImage.h"
#include "files/AppConfigFile.h"
#include "tests/common/TempFolder.h"
#include "tests/operations/FirmwareImages.h"
#include "tools/vyrnsim/ModuleSimulator.h"
#include "ui/window/FirmwareDialog.h"
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/ModuleInfoDialog.h"
#include "ui/window/WindowTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using namespace vyrn::device::protocol;
using vyrn::device::firmware::packImage;
using vyrn::ops::FirmwareOutcome;
using vyrn::sim::ModuleSimulator;
using vyrn::sim::SimulatorOptions;
using vyrn::ui::FirmwareDialog;
using vyrn::ui::ModuleInfoDialog;

namespace {

constexpr int kLong = 20000;
// A line slow enough that the transfer is seen, and stopped, on its way: 128 KiB take 2 s.
constexpr int kPace = 500000;

SimulatorOptions quickModule()
{
    SimulatorOptions o;
    o.frameMs = 0;
    o.firmware.timing = {0, 0};
    o.restartMs = 0;
    return o;
}

using Rows = std::map<QString, QString>;

Rows rowsOf(QGroupBox* box)
{
    Rows rows;
    auto* form = box->findChild<QFormLayout*>();
    for (int r = 0; r < form->rowCount(); ++r)
        rows[qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget())->text()] =
            qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget())->text();
    return rows;
}

class FirmwareWindowTest : public ::testing::Test
{
protected:
    TempFolder folder;
    fs::path port = folder / "module-port"; // kept when the module comes back on another terminal
    SimulatorOptions options = quickModule();
    std::unique_ptr<ModuleSimulator> simulator;
    std::optional<vyrn::files::AppConfigDocument> settings;
    std::unique_ptr<CKeltoVyrnToolDlg> window;
    std::vector<CKeltoVyrnToolDlg::Message> messages;
    QString chosen;

    // The power on: the module, and the port's name led to its terminal.
    void startModule()
    {
        simulator.reset();
        simulator = std::make_unique<ModuleSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
        std::error_code ignored;
        fs::remove(port, ignored);
        fs::create_symlink(simulator->devicePath(), port);
    }

    void openConnected()
    {
        startModule();
        writeAll(folder / "appConfig.xml", "<AppConfig ExtraSerialPorts=\"" + port.string() + "\"/>");
        settings.emplace(folder / "appConfig.xml");
        window = std::make_unique<CKeltoVyrnToolDlg>(*settings);
        window->setMessagePresenter([this](QWidget*, const CKeltoVyrnToolDlg::Message& m) { messages.push_back(m); });
        window->setExportPath(folder / "Setting.xml");
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isPortListComplete(); }, kLong));
        auto* ports = window->findChild<QComboBox*>(QString::number(IDC_PORT_LIST));
        ports->setCurrentIndex(ports->findText(QString::fromStdString(port.string())));
        connectButton();
    }

    QPushButton* button(int id) const { return window->findChild<QPushButton*>(QString::number(id)); }
    void connectButton()
    {
        QTest::mouseClick(button(IDC_CONNECT), Qt::LeftButton);
        ASSERT_TRUE(messages.empty()) << messages[0].detail.toStdString();
    }

    // Alt+M, F, as a user types them.
    FirmwareDialog* openDialog()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, kLong));
        if (!menu)
            return nullptr;
        QTest::keyClick(menu, Qt::Key_F);
        EXPECT_TRUE(QTest::qWaitFor([this] { return window->firmwareDialog() && window->firmwareDialog()->isVisible(); }, kLong));
        FirmwareDialog* d = window->firmwareDialog();
        if (d) {
            d->setImageChooser([this](QWidget*) { return chosen; });
            d->setUpdateOptions(std::chrono::milliseconds(5000), std::chrono::milliseconds(5));
        }
        return d;
    }

    QString imageFile(const std::string& name, std::size_t bodySize, std::uint32_t version, std::uint32_t counter = 1,
                      std::uint16_t board = 0x4D31, const vyrn::device::firmware::SecretKey& key = testOnlySecretKey())
    {
        const auto bytes = packImage(testBody(bodySize, version), board, version, counter, key);
        writeAll(folder / name, std::string(bytes.begin(), bytes.end()));
        return QString::fromStdString((folder / name).string());
    }

    void choose(FirmwareDialog* d, const QString& path)
    {
        chosen = path;
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("firmwareChooseImage")), Qt::LeftButton);
    }

    static QPushButton* updateButton(FirmwareDialog* d) { return d->findChild<QPushButton*>(QStringLiteral("firmwareUpdate")); }

    // Update (or Update again) clicked; the outcome once the dialog shows the end.
    std::optional<FirmwareOutcome> clickUpdate(FirmwareDialog* d)
    {
        QSignalSpy ended(d, &FirmwareDialog::updateEnded);
        QTest::mouseClick(updateButton(d), Qt::LeftButton);
        if (!ended.wait(kLong) && ended.isEmpty())
            return std::nullopt;
        return ended.front().front().value<FirmwareOutcome>();
    }

    void TearDown() override
    {
        window.reset();
        settings.reset();
    }
};

} // namespace

// A wrong board, a downgrade and a body too large are said in words and nothing is sent;
// the header is shown beside the module's identity.
TEST_F(FirmwareWindowTest, AnImageThatCannotGoThereIsRefusedBeforeAnythingIsSent)
{
    options.identity.securityCounter = 5;
    openConnected();
    FirmwareDialog* d = openDialog();
    ASSERT_NE(d, nullptr);

    choose(d, imageFile("fits.vfw", 6000, 0x00020100, 7));
    const auto key = vyrn::device::firmware::keyIdOf(vyrn::device::firmware::publicKeyOf(testOnlySecretKey()));
    EXPECT_EQ(rowsOf(d->findChild<QGroupBox*>(QStringLiteral("firmwareImageBox"))),
              (Rows{{"Board:", "0x4D31"},
                    {"Firmware version:", "0x00020100"},
                    {"Security counter:", "7"},
                    {"Body:", "6000 bytes"},
                    {"Key id:", QString::fromStdString(vyrn::device::firmware::hex(key.data(), key.size()))}}));
    EXPECT_EQ(rowsOf(d->findChild<QGroupBox*>(QStringLiteral("firmwareModuleBox"))),
              (Rows{{"Board:", "0x4D31"},
                    {"Firmware version:", "0x00010000"},
                    {"Security counter:", "5"},
                    {"Slot capacity:", "262144 bytes"},
                    {"Running slot:", "0"},
                    {"Slot state:", "confirmed"}}));
    EXPECT_TRUE(updateButton(d)->isEnabled());
    EXPECT_EQ(d->checkText(), "The module can take this image: firmware 0x00020100 in place of 0x00010000.");

    const struct
    {
        const char* name;
        std::size_t body;
        std::uint32_t counter;
        std::uint16_t board;
        QString words;
    } cases[] = {
        {"board.vfw", 6000, 7, 0x4D32, "The image is for board 0x4D32; the module is board 0x4D31. Nothing will be sent."},
        {"downgrade.vfw", 6000, 4, 0x4D31,
         "The image's security counter 4 is below the module's 5: a downgrade, which the module refuses. Nothing will be sent."},
        {"large.vfw", 256 * 1024 + 1, 7, 0x4D31,
         "The image's body of 262145 bytes does not fit the module's slot of 262144 bytes. Nothing will be sent."},
    };
    for (const auto& c : cases) {
        choose(d, imageFile(c.name, c.body, 0x00020100, c.counter, c.board));
        EXPECT_EQ(d->checkText(), c.words) << c.name;
        EXPECT_FALSE(updateButton(d)->isEnabled()) << c.name;
        QTest::mouseClick(updateButton(d), Qt::LeftButton);
    }
    EXPECT_EQ(simulator->requestsReceived(CMD_FW_BEGIN), 0);

    // A file that is no image names the field that is wrong.
    writeAll(folder / "short.vfw", "VFW1");
    choose(d, QString::fromStdString((folder / "short.vfw").string()));
    EXPECT_TRUE(d->checkText().startsWith("short.vfw cannot be used: the ")) << d->checkText().toStdString();
    EXPECT_FALSE(updateButton(d)->isEnabled());
}

// A key the module does not trust is its answer to the header: said, and no data follows.
TEST_F(FirmwareWindowTest, AnUntrustedKeyIsTheModulesRefusalBeforeAnyData)
{
    openConnected();
    FirmwareDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    choose(d, imageFile("other-key.vfw", 6000, 0x00020000, 1, 0x4D31, vyrn::device::firmware::generateKeyPair().secretKey));
    ASSERT_TRUE(updateButton(d)->isEnabled());
    EXPECT_EQ(clickUpdate(d), FirmwareOutcome::Refused);
    EXPECT_TRUE(d->resultText().startsWith(
        "Refused by the module: its signature is not valid, or the module does not trust the key that signed it. "
        "Nothing was changed; the module runs its old firmware."))
        << d->resultText().toStdString();
    EXPECT_EQ(simulator->requestsReceived(CMD_FW_BEGIN), 1);
    EXPECT_EQ(simulator->requestsReceived(CMD_FW_DATA), 0);
    EXPECT_EQ(simulator->firmware().version, 0x00010000u);
}

// The whole update: progress with rate and time left while the window's other operations
// wait, the end in words, and the module's information showing the new slot confirmed.
TEST_F(FirmwareWindowTest, UpdatesWithProgressWhileTheWindowWaitsAndShowsTheNewSlot)
{
    options.paceBitsPerSecond = kPace;
    openConnected();
    FirmwareDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    choose(d, imageFile("new.vfw", 64 * 1024, 0x00020000, 2));

    QStringList seen;
    bool held = false, barMoved = false;
    QObject::connect(d, &FirmwareDialog::progressShown, d, [&](std::uint32_t offset, std::uint32_t) {
        seen << d->progressText();
        held = held || (!window->findChild<QMenuBar*>(QStringLiteral("mainMenuBar"))->isEnabled() && !button(IDC_APPLY)->isEnabled() && !button(IDC_CONNECT)->isEnabled() && window->updatingFirmware());
        barMoved = barMoved || (offset > 0 && d->findChild<QProgressBar*>(QStringLiteral("firmwareProgress"))->value() > 0);
    });
    ASSERT_EQ(clickUpdate(d), FirmwareOutcome::Updated) << d->resultText().toStdString();
    EXPECT_TRUE(d->resultText().startsWith("Updated: the module runs firmware 0x00020000, confirmed."))
        << d->resultText().toStdString();
    EXPECT_TRUE(held);
    EXPECT_TRUE(barMoved);
    EXPECT_FALSE(seen.filter(QRegularExpression(R"(^Sending: \d+ of 65536 bytes, \d+\.\d KiB/s, \d+ s left$)")).isEmpty())
        << seen.join('\n').toStdString();
    EXPECT_TRUE(button(IDC_APPLY)->isEnabled());
    EXPECT_TRUE(window->findChild<QMenuBar*>(QStringLiteral("mainMenuBar"))->isEnabled());
    EXPECT_EQ(simulator->firmware().runningSlot, 1);
    EXPECT_EQ(simulator->firmware().slotState, kSlotConfirmed);
    const Rows module = rowsOf(d->findChild<QGroupBox*>(QStringLiteral("firmwareModuleBox")));
    EXPECT_EQ(module.at("Running slot:"), "1");
    EXPECT_EQ(module.at("Slot state:"), "confirmed");
    EXPECT_EQ(module.at("Firmware version:"), "0x00020000");
    EXPECT_EQ(module.at("Security counter:"), "2");
    EXPECT_FALSE(updateButton(d)->isEnabled()); // it runs this image now
    EXPECT_EQ(d->checkText(), "The module runs firmware 0x00020000 already.");

    // Module information reads the identity the update left, and again on demand.
    window->OpenModuleInformation();
    ModuleInfoDialog* info = window->moduleInformation();
    ASSERT_NE(info, nullptr);
    const auto infoRows = [info] {
        Rows rows;
        auto* form = info->findChild<QFormLayout*>();
        for (int r = 0; r < form->rowCount(); ++r)
            rows[qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget())->text()] =
                qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget())->text();
        return rows;
    };
    EXPECT_EQ(infoRows().at("Running slot:"), "1");
    EXPECT_EQ(infoRows().at("Slot state:"), "confirmed");
    QSignalSpy read(info, &ModuleInfoDialog::identityRead);
    QTest::mouseClick(info->findChild<QPushButton*>(QStringLiteral("readAgain")), Qt::LeftButton);
    ASSERT_FALSE(read.isEmpty());
    EXPECT_TRUE(read.front().front().toBool());
    EXPECT_EQ(infoRows().at("Running slot:"), "1");
    EXPECT_EQ(infoRows().at("Firmware version:"), "0x00020000");
}

// An apply on its thread holds the line: an open dialog's Update waits for its end.
TEST_F(FirmwareWindowTest, AnApplyHoldsTheUpdateBack)
{
    openConnected();
    FirmwareDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    choose(d, imageFile("new.vfw", 6000, 0x00020000, 2));
    ASSERT_TRUE(updateButton(d)->isEnabled());
    bool heldBack = false, seen = false;
    QObject::connect(window.get(), &CKeltoVyrnToolDlg::applyProgress, d, [&] {
        seen = true;
        heldBack = heldBack || (window->applying() && !updateButton(d)->isEnabled());
    });
    QTest::mouseClick(button(IDC_APPLY), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->applying(); }, kLong));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(heldBack);
    EXPECT_TRUE(updateButton(d)->isEnabled());
}

// A new firmware that does not read its configuration back as it was is not confirmed: the
// module goes back to its old one, and the dialog and the module's information say so.
TEST_F(FirmwareWindowTest, ANewFirmwareNotConfirmedEndsReverted)
{
    options.firmware.trialMisreadGate = 3;
    openConnected();
    FirmwareDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    choose(d, imageFile("new.vfw", 6000, 0x00020000, 2));
    ASSERT_EQ(clickUpdate(d), FirmwareOutcome::Reverted) << d->resultText().toStdString();
    EXPECT_TRUE(d->resultText().startsWith(
        "Reverted: the new firmware was not confirmed; the module runs its old firmware 0x00010000.\n"))
        << d->resultText().toStdString();
    const Rows module = rowsOf(d->findChild<QGroupBox*>(QStringLiteral("firmwareModuleBox")));
    EXPECT_EQ(module.at("Firmware version:"), "0x00010000");
    EXPECT_EQ(module.at("Running slot:"), "0");
    EXPECT_EQ(module.at("Slot state:"), "confirmed");
    EXPECT_EQ(module.at("Security counter:"), "0");
    EXPECT_EQ(simulator->firmware().version, 0x00010000u);
}

// Cancel stops the transfer where a resume can start; a power cut in the next one loses the
// module; with the power back, Update again resumes from where the dialog said.
TEST_F(FirmwareWindowTest, CancelAndAPowerCutLeaveTheOldFirmwareAndUpdateAgainResumes)
{
    options.paceBitsPerSecond = kPace;
    options.firmware.flashPath = (folder / "flash").string();
    openConnected();
    FirmwareDialog* d = openDialog();
    ASSERT_NE(d, nullptr);
    choose(d, imageFile("new.vfw", 128 * 1024, 0x00020000, 2));

    QMetaObject::Connection cancelAt = QObject::connect(d, &FirmwareDialog::progressShown, d, [&](std::uint32_t offset, std::uint32_t) {
        if (offset >= 3 * 4096) {
            QObject::disconnect(cancelAt);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("firmwareCancel")), Qt::LeftButton);
        }
    });
    ASSERT_EQ(clickUpdate(d), FirmwareOutcome::Interrupted) << d->resultText().toStdString();
    const QRegularExpression said(
        R"(^(Cancelled|Interrupted)\. The module runs its old firmware 0x00010000; it had taken (\d+) of 131072 bytes\. Update again resumes from the whole sectors it holds: from byte (\d+) at least\.)");
    QRegularExpressionMatch m = said.match(d->resultText());
    ASSERT_TRUE(m.hasMatch()) << d->resultText().toStdString();
    EXPECT_EQ(m.captured(1), "Cancelled");
    EXPECT_EQ(m.captured(3).toUInt() % 4096, 0u);
    EXPECT_GE(m.captured(3).toUInt(), 3u * 4096);
    EXPECT_EQ(simulator->firmware().version, 0x00010000u);
    EXPECT_EQ(simulator->firmware().slotState, kSlotConfirmed);
    EXPECT_EQ(updateButton(d)->text(), "Update &again");
    EXPECT_TRUE(button(IDC_APPLY)->isEnabled());

    // Power lost on the way of the next one (counting from the power-up): the module is gone.
    options.cutAtByte = 40000;
    startModule();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.empty(); }, kLong)); // the lost connection is said
    messages.clear();
    connectButton();
    ASSERT_TRUE(updateButton(d)->isEnabled());
    ASSERT_EQ(clickUpdate(d), FirmwareOutcome::Interrupted) << d->resultText().toStdString();
    EXPECT_TRUE(simulator->firmware().powerCut);
    m = said.match(d->resultText());
    ASSERT_TRUE(m.hasMatch()) << d->resultText().toStdString();
    EXPECT_EQ(m.captured(1), "Interrupted");
    const std::uint32_t promised = m.captured(3).toUInt();
    ASSERT_FALSE(messages.empty()); // the window says it lost the module, and disconnects
    EXPECT_EQ(messages.front().text, LoadString(IDS_CONNECTION_LOST));
    EXPECT_FALSE(window->updatingFirmware());

    // The power back on the same flash; connected again, Update again resumes.
    options.cutAtByte = 0;
    startModule();
    EXPECT_EQ(simulator->firmware().version, 0x00010000u);
    messages.clear();
    connectButton();
    ASSERT_EQ(clickUpdate(d), FirmwareOutcome::Updated) << d->resultText().toStdString();
    const QRegularExpression resumed(R"(The transfer resumed from byte (\d+), which the module held already\.)");
    m = resumed.match(d->resultText());
    ASSERT_TRUE(m.hasMatch()) << d->resultText().toStdString();
    EXPECT_GE(m.captured(1).toUInt(), promised);
    EXPECT_EQ(m.captured(1).toUInt() % 4096, 0u);
    EXPECT_EQ(simulator->firmware().version, 0x00020000u);
    EXPECT_EQ(simulator->firmware().slotState, kSlotConfirmed);
}

// Closing the dialog (Escape) or the window while the transfer runs stops it resumably
// first; then what was closed goes.
TEST_F(FirmwareWindowTest, ClosingWhileItRunsStopsTheTransferFirst)
{
    options.paceBitsPerSecond = kPace;
    openConnected();
    const QString image = imageFile("new.vfw", 128 * 1024, 0x00020000, 2);
    const struct
    {
        const char* what;
        bool window;
    } closers[] = {{"Escape in the dialog", false}, {"the main window closed", true}};
    for (const auto& c : closers) {
        FirmwareDialog* d = openDialog(); // kept when closed: the same dialog comes back
        ASSERT_NE(d, nullptr) << c.what;
        choose(d, image);
        QWidget* closed = c.window ? static_cast<QWidget*>(window.get()) : d;
        QSignalSpy ended(d, &FirmwareDialog::updateEnded);
        QMetaObject::Connection closeAt = QObject::connect(d, &FirmwareDialog::progressShown, d, [&](std::uint32_t offset, std::uint32_t) {
            if (offset == 0)
                return;
            QObject::disconnect(closeAt);
            if (c.window)
                window->close();
            else
                QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_TRUE(closed->isVisible()) << c.what; // not before the transfer stopped
        });
        QTest::mouseClick(updateButton(d), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([closed] { return !closed->isVisible(); }, kLong)) << c.what;
        ASSERT_EQ(ended.size(), 1) << c.what;
        EXPECT_EQ(ended.front().front().value<FirmwareOutcome>(), FirmwareOutcome::Interrupted) << c.what;
        EXPECT_FALSE(window->updatingFirmware()) << c.what;
        EXPECT_EQ(simulator->firmware().version, 0x00010000u) << c.what;
        EXPECT_EQ(simulator->firmware().slotState, kSlotConfirmed) << c.what;
    }
}
