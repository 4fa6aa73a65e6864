// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/UploadNews.h"

namespace vyrn::ctl {

namespace {

// Turns a stream of counts into occasional lines. waiting() stores the latest count under the
// mutex, and the thread in run() says it once it has differed from the last one said for kHold.
// Both release the mutex before calling m_say, so a slow callback does not block the other.
constexpr std::chrono::milliseconds kHold{500};

std::string newsOf(std::int64_t count)
{
    if (count == 0)
        return "vyrnctl: every record is in the database";
    return "vyrnctl: " + std::to_string(count) + (count == 1 ? " record" : " records") + " waiting to upload";
}

} // namespace

UploadNews::UploadNews(std::function<void(const std::string& line)> say) : m_say(std::move(say))
{
    m_thread = std::thread([this] { run(); });
}

UploadNews::~UploadNews()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    m_thread.join();
}

void UploadNews::waiting(std::int64_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_now = count;
    if (m_first) {
        m_first = false;
        m_said = count;
        lock.unlock();
        if (count > 0)
            m_say(newsOf(count));
        return;
    }
    if (count == m_said)
        m_pending = false; // back where it was said: nothing to tell
    else if (!m_pending) {
        // Later changes leave m_since alone, so a count that keeps moving cannot put its line off
        // for ever.
        m_pending = true;
        m_since = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
}

void UploadNews::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (!m_pending) {
            m_wake.wait(lock);
            continue;
        }
        // True means a stop or a count that came back; false means the hold ran out with news
        // still pending.
        if (m_wake.wait_until(lock, m_since + kHold, [this] { return m_stop || !m_pending; }))
            continue;
        m_pending = false;
        m_said = m_now;
        const std::string line = newsOf(m_now);
        lock.unlock();
        m_say(line);
        lock.lock();
    }
}

} // namespace vyrn::ctl
