#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "operations/ApplyConfiguration.h"
#include "tests/device/SimulatorFixture.h"

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// With the defaults: range index 2, 17 frames, the default threshold row packed per gate.
const std::vector<ParameterWrite> kDefaultWrites = {
    {1, 2},           {3, 17},          {4, 0xEA600000u}, {4, 0x17700001u}, {4, 0x03E80002u},
    {4, 0x02580003u}, {4, 0x02260004u}, {4, 0x02260005u}, {4, 0x02260006u}, {4, 0x01C20007u},
    {4, 0x01900008u}, {4, 0x01900009u}, {4, 0x0190000Au}, {4, 0x0190000Bu}, {4, 0x0190000Cu},
    {4, 0x0186000Du}, {4, 0x0186000Eu}, {4, 0x0122000Fu},
};

std::vector<ParameterWrite> recorded(const ModuleSimulator& simulator)
{
    std::vector<ParameterWrite> out;
    for (const WriteRecord& r : simulator.writes())
        out.push_back({r.id, r.value});
    return out;
}

class ApplyConfigurationTest : public SimulatorFixture
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("vyrn-apply-" + std::to_string(getpid()) + "-"
                                             + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        OpenAppConfig(m_dir / "appConfig.xml");
        LoadAppConfig(m_config);
    }
    void TearDown() override
    {
        SimulatorFixture::TearDown();
        fs::remove_all(m_dir);
    }
    ApplyResult connectAndApply(SimulatorOptions options = {})
    {
        startSimulator(std::move(options));
        EXPECT_TRUE(openDefault()) << lastError().message;
        return ApplyConfiguration(m_config, m_handle);
    }

    fs::path m_dir;
    RadarConfig m_config;
};

} // namespace

TEST_F(ApplyConfigurationTest, WithoutAConfigurationFileWritesTheDefaultsInOneCommandMode)
{
    std::vector<std::pair<ParameterWrite, bool>> observed;
    startSimulator();
    ASSERT_TRUE(openDefault());
    const ApplyResult result = ApplyConfiguration(m_config, m_handle, [&](const ParameterWrite& w, bool ok) {
        observed.emplace_back(w, ok);
    });
    EXPECT_EQ(result.outcome, ApplyOutcome::Succeeded);
    EXPECT_EQ(result.written, kDefaultWrites);
    EXPECT_EQ(recorded(simulator()), kDefaultWrites);
    EXPECT_EQ(observed.size(), 18u);
    EXPECT_FALSE(result.refused.has_value());
    EXPECT_FALSE(simulator().inConfigMode());
    EXPECT_EQ(simulator().framesReceived(), 1 + 1 + 18 + 1);  // identify, enter, writes, exit
    EXPECT_TRUE(result.configSaved);
    EXPECT_TRUE(fs::exists(m_dir / "appConfig.xml"));
}

TEST_F(ApplyConfigurationTest, ARefusedWriteEndsTheSequenceAndTheCommandMode)
{
    SimulatorOptions options;
    options.refuseWrite = 5;  // the third gate
    const ApplyResult result = connectAndApply(options);
    EXPECT_EQ(result.outcome, ApplyOutcome::Failed);
    const std::vector<ParameterWrite> firstFour(kDefaultWrites.begin(), kDefaultWrites.begin() + 4);
    EXPECT_EQ(result.written, firstFour);
    EXPECT_EQ(recorded(simulator()), firstFour);
    ASSERT_TRUE(result.refused.has_value());
    EXPECT_EQ(*result.refused, (ParameterWrite{4, 0x03E80002u}));
    EXPECT_EQ(result.error.code, RadarDeviceErrorCode::Refused);
    EXPECT_FALSE(simulator().inConfigMode());
    EXPECT_TRUE(Kelto_Interface_RadarDevice_IsConnected(m_handle));  // no disconnect follows
}

TEST_F(ApplyConfigurationTest, ANegativeRangeIndexOrDelayIsLeftOut)
{
    struct Case { double range; std::int32_t delay; std::vector<std::uint16_t> firstIds; std::size_t count; };
    for (const Case& c : {Case{-1.0, 5, {3, 4}, 17}, Case{2.25, -5, {1, 4}, 17}, Case{-3.0, -1, {4, 4}, 16}}) {
        m_config.DetectMaxRange = c.range;
        m_config.InactiveTime = c.delay;
        const std::vector<ParameterWrite> plan = PlanParameterWrites(ComputeDeviceSettings(m_config));
        ASSERT_EQ(plan.size(), c.count);
        EXPECT_EQ(plan[0].id, c.firstIds[0]);
        EXPECT_EQ(plan[1].id, c.firstIds[1]);
        EXPECT_EQ(plan.back(), (ParameterWrite{4, 0x0122000Fu}));
    }
    const ApplyResult result = connectAndApply();
    EXPECT_EQ(result.outcome, ApplyOutcome::Succeeded);
    EXPECT_EQ(recorded(simulator()).size(), 16u);
    EXPECT_EQ(simulator().values().maxRangeIndex, 2u);  // untouched power-up value
}

TEST_F(ApplyConfigurationTest, WithoutAConnectionStoresTheFileAndWritesNothing)
{
    startSimulator();
    m_config.InactiveTime = 9;
    const ApplyResult result = ApplyConfiguration(m_config, m_handle);
    EXPECT_EQ(result.outcome, ApplyOutcome::NotConnected);
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(result.configSaved);
    EXPECT_EQ(simulator().framesReceived(), 0);
    RadarConfig reloaded;
    OpenAppConfig(m_dir / "appConfig.xml");
    LoadAppConfig(reloaded);
    EXPECT_EQ(reloaded.InactiveTime, 9);
}

TEST_F(ApplyConfigurationTest, NoiseAndReportsBetweenAnswersDoNotDisturbIt)
{
    SimulatorOptions options;
    options.noise = true;
    const ApplyResult result = connectAndApply(options);
    EXPECT_EQ(result.outcome, ApplyOutcome::Succeeded);
    EXPECT_EQ(recorded(simulator()), kDefaultWrites);
}

TEST_F(ApplyConfigurationTest, ABadCrcAnswerMakesTheApplyFail)
{
    SimulatorOptions options;
    options.badCrcAnswer = 5;  // the answer to gate 0's write
    const ApplyResult result = connectAndApply(options);
    EXPECT_EQ(result.outcome, ApplyOutcome::Failed);
    EXPECT_EQ(result.written.size(), 2u);
    EXPECT_EQ(*result.refused, (ParameterWrite{4, 0xEA600000u}));
    EXPECT_FALSE(simulator().inConfigMode());
}
