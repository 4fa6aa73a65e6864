// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's lock.
#pragma once

#include <mutex>

// Wraps a std::mutex, so a thread must not lock it twice.
class CBaseLock
{
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};
