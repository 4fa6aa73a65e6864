// SPDX-License-Identifier: Apache-2.0
// What only Windows with a real adapter decides (Wine differs here): they skip under Wine
// and belong to the checks before a release (README, "On Windows").
#include "device/RadarDevice.h"
#include "tests/windows/WineDetect.h"

#include <gtest/gtest.h>

namespace {

// Checks on a real adapter that a port held by one handle refuses a second open as in use, and
// that the driver keeps a speed of 256000. The fixture skips under Wine first and then when no
// port is named, so the test bodies can rely on m_port. One test goes through the device
// interface, the other straight through Win32.
class RealWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (RunningUnderWine())
            GTEST_SKIP() << "Wine does not enforce this; only real Windows decides it";
        m_port = TestComPort();
        if (m_port.empty())
            GTEST_SKIP() << "VYRN_TEST_COM_PORT names no port with a module on it";
    }
    std::string m_port;
};

} // namespace

TEST_F(RealWindows, ASecondOpenOfAHeldPortIsInUse)
{
    RadarDeviceHandle first = Kelto_Interface_RadarDevice_Serial_Create();
    RadarDeviceHandle second = Kelto_Interface_RadarDevice_Serial_Create();
    ASSERT_TRUE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(first, m_port.c_str(), 256000, 3, 0, 0, 150));
    EXPECT_FALSE(Kelto_Interface_RadarDevice_Serial_OpenByPortName(second, m_port.c_str(), 256000, 1, 0, 0, 150));
    EXPECT_EQ(Kelto_Interface_RadarDevice_GetLastError(second).code, RadarDeviceErrorCode::InUse);
    Kelto_Interface_RadarDevice_Serial_Destroy(second);
    Kelto_Interface_RadarDevice_Serial_Destroy(first);
}

TEST_F(RealWindows, TheAdapterKeeps256000)
{
    const std::wstring name = L"\\\\.\\" + std::wstring(m_port.begin(), m_port.end());
    const HANDLE port = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // The current settings are read first, so that SetCommState changes nothing but the speed.
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = 256000;
    EXPECT_TRUE(SetCommState(port, &dcb));
    // A driver may accept a speed and keep another, so the value is read back into a fresh
    // structure.
    DCB back{};
    back.DCBlength = sizeof back;
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, 256000u);
    CloseHandle(port);
}
