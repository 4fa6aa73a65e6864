// SPDX-License-Identifier: Apache-2.0
// What the station says of the records waiting for the database: a count that changed and
// has not come back within half a second, so a record that goes in at once is no news,
// and one the database does not take is said within a second.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vyrn::ctl {

class UploadNews
{
public:
    explicit UploadNews(std::function<void(const std::string& line)> say);
    ~UploadNews();
    UploadNews(const UploadNews&) = delete;
    UploadNews& operator=(const UploadNews&) = delete;

    // The count now; the first one (what the start found waiting) is said at once, unless none.
    void waiting(std::int64_t count);

private:
    void run();

    const std::function<void(const std::string&)> m_say;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::int64_t m_now = 0;
    std::int64_t m_said = 0;
    bool m_first = true;
    std::chrono::steady_clock::time_point m_since{}; // of the first change not said
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace vyrn::ctl
