// SPDX-License-Identifier: Apache-2.0
// Every row of the parameter table on its whole road: Setting.xml read, applied to a
// simulated module over a pseudo-terminal, read back and exported again. The expected values
// are written out by hand, one entry per row: a row added to the table without its entry
// here fails.
#include "config/SettingsFileWriter.h"
#include "config/ModuleParameters.h"
#include "config/SettingsFile.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ModuleStatus.h"
#include "operations/ReadBack.h"
#include "tests/common/ExpectedFiles.h"
#include "tests/device/SimulatorFixture.h"

#include <map>
#include <string>
#include <vector>

using vyrn::config::ComputeDeviceSettings;
using vyrn::config::defaultDeviceSettings;
using vyrn::config::DeviceSettings;
using vyrn::config::ModuleParameter;
using vyrn::config::ParameterUse;
using vyrn::config::parseSettingsText;
using vyrn::config::RadarConfig;
using vyrn::config::settingsFileText;
using vyrn::config::SettingsReadResult;
using vyrn::config::kApplyWriteCount;
using vyrn::config::kModuleParameters;
using vyrn::ops::applyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
using vyrn::ops::ParameterWrite;
using vyrn::ops::ReadBackResult;
using vyrn::ops::readModuleValues;
using vyrn::ops::describeWrite;
using vyrn::sim::SimulatorOptions;
using vyrn::sim::WriteRecord;

namespace {

// One Setting.xml and, per row (by its attribute), the values it holds and the writes they make.
struct Walk
{
    const char* name;
    const char* text;
    std::map<std::string, std::vector<std::int32_t>> values;
    std::vector<ParameterWrite> writes;
};

const char* const kOtherSettingXml =
    "<?xml version=\"1.0\"?>\n"
    "<Setting\n"
    "\tMAX_RANGE_IDX=\"7\"\n"
    "\tINACTIVE_FRAME_NUM=\"253\"\n"
    "\tthreshold=\"100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 65535, \" />\n";

// The other file first, so that the defaults, which a module powers up with, are written over it.
const std::vector<Walk> kWalks = {
    {"other values", kOtherSettingXml, {{"MAX_RANGE_IDX", {7}}, {"INACTIVE_FRAME_NUM", {253}}, {"threshold", {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 65535}}}, {{1, 7}, {3, 253}, {4, 0x00640000u}, {4, 0x00C80001u}, {4, 0x012C0002u}, {4, 0x01900003u}, {4, 0x01F40004u}, {4, 0x02580005u}, {4, 0x02BC0006u}, {4, 0x03200007u}, {4, 0x03840008u}, {4, 0x03E80009u}, {4, 0x044C000Au}, {4, 0x04B0000Bu}, {4, 0x0514000Cu}, {4, 0x0578000Du}, {4, 0x05DC000Eu}, {4, 0xFFFF000Fu}}},
    {"the defaults", kDefaultSettingXml, {{"MAX_RANGE_IDX", {2}}, {"INACTIVE_FRAME_NUM", {17}}, {"threshold", {60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290}}}, {{1, 2}, {3, 17}, {4, 0xEA600000u}, {4, 0x17700001u}, {4, 0x03E80002u}, {4, 0x02580003u}, {4, 0x02260004u}, {4, 0x02260005u}, {4, 0x02260006u}, {4, 0x01C20007u}, {4, 0x01900008u}, {4, 0x01900009u}, {4, 0x0190000Au}, {4, 0x0190000Bu}, {4, 0x0190000Cu}, {4, 0x0186000Du}, {4, 0x0186000Eu}, {4, 0x0122000Fu}}},
};

// Every value of every apply row against the expected ones.
void expectValues(const DeviceSettings& settings, const Walk& walk, const char* where)
{
    for (const ModuleParameter& p : kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        const auto expected = walk.values.find(p.settingsAttribute);
        ASSERT_NE(expected, walk.values.end()) << p.settingsAttribute << " has no expected values";
        ASSERT_EQ(expected->second.size(), static_cast<std::size_t>(p.indexCount)) << p.settingsAttribute;
        for (int i = 0; i < p.indexCount; ++i)
            EXPECT_EQ(settings.value(p, i), expected->second[static_cast<std::size_t>(i)])
                << walk.name << ", " << where << ": " << p.settingsAttribute << "[" << i << "]";
    }
}

class ModuleParametersTest : public SimulatorFixture
{
};

} // namespace

TEST(ModuleParameters, TheApplyRowsMakeTheEighteenWritesOfAnApply)
{
    // The count every test of an apply takes from the table.
    EXPECT_EQ(kApplyWriteCount, 18u);
    for (const Walk& walk : kWalks)
        EXPECT_EQ(walk.writes.size(), kApplyWriteCount) << walk.name;
}

TEST(ModuleParameters, TheRowsDefaultsAreThoseOfTheDefaultRecord)
{
    expectValues(defaultDeviceSettings(), kWalks[1], "the rows' defaults");
    EXPECT_EQ(ComputeDeviceSettings(RadarConfig{}), defaultDeviceSettings());
}

// The line speed: a row of its own, in neither file, never applied, one of eight speeds.
TEST(ModuleParameters, TheLineSpeedIsSetOnItsOwnAndTakesOnlyTheProtocolsSpeeds)
{
    const ModuleParameter* speed = vyrn::config::parameterById(5);
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->use, ParameterUse::OnItsOwn);
    EXPECT_EQ(speed->settingsAttribute, nullptr);
    EXPECT_EQ(speed->appConfigKey, nullptr);
    EXPECT_EQ(defaultDeviceSettings().LINE_SPEED, 256000);
    for (const std::int32_t bps : {9600, 19200, 38400, 57600, 115200, 230400, 256000, 460800})
        EXPECT_TRUE(vyrn::config::takesValue(*speed, bps)) << bps;
    for (const std::int32_t bps : {0, 9599, 100000, 250000, 921600})
        EXPECT_FALSE(vyrn::config::takesValue(*speed, bps)) << bps;
    EXPECT_EQ(settingsFileText(defaultDeviceSettings()), kDefaultSettingXml);
    EXPECT_EQ(describeWrite({5, 115200}), "parameter 5 = 115200 (line speed)");
}

TEST(ModuleParameters, DescribesEachWriteByItsRow)
{
    EXPECT_EQ(describeWrite({1, 7}), "parameter 1 = 7 (range index)");
    EXPECT_EQ(describeWrite({3, 253}), "parameter 3 = 253 (delay in frames)");
    EXPECT_EQ(describeWrite({4, 0x03E80002u}), "parameter 4 = 0x03E80002 (gate 2, threshold 1000)");
    // An id the table does not hold is not taken for one it does.
    EXPECT_EQ(describeWrite({9, 5}), "parameter 9 = 5");
}

TEST_F(ModuleParametersTest, EveryRowGoesFromSettingXmlToTheModuleAndBackToTheSameBytes)
{
    for (const std::uint16_t version : {2, 3, 4}) {
        SimulatorOptions options;
        options.identity.protocolVersion = version;
        startSimulator(options);
        ASSERT_TRUE(openDefault()) << lastError().message;
        std::size_t seen = 0;
        for (const Walk& walk : kWalks) {
            SCOPED_TRACE(std::string(walk.name) + ", protocol " + std::to_string(version));
            const SettingsReadResult read = parseSettingsText(walk.text);
            ASSERT_TRUE(read.settings) << read.error;
            expectValues(*read.settings, walk, "read from Setting.xml");

            const ApplyOutcome applied = applyAndVerify(*read.settings, m_handle, ApplyChecks{true});
            ASSERT_EQ(applied.state, ApplyState::Verified) << applied.error.message;
            EXPECT_EQ(applied.written, walk.writes);
            const std::vector<WriteRecord> records = simulator().writes();
            std::vector<ParameterWrite> onModule;
            for (std::size_t i = seen; i < records.size(); ++i)
                onModule.push_back({records[i].id, records[i].value});
            seen = records.size();
            EXPECT_EQ(onModule, walk.writes);

            const ReadBackResult back = readModuleValues(m_handle);
            ASSERT_TRUE(back.ok) << back.error.message;
            expectValues(back.values, walk, "read back");
            EXPECT_EQ(settingsFileText(back.values), walk.text);
        }
        Kelto_Interface_RadarDevice_Serial_Close(m_handle);
    }
}
