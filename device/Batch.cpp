// SPDX-License-Identifier: Apache-2.0
#include "device/Batch.h"

#include "device/Protocol.h"

namespace vyrn::device::protocol {

namespace {

// Converts batches of parameter entries and their answers to payload bytes and back. Both request
// kinds share one encoder and one decoder: a count byte, then entries of a fixed width, with the
// kind setting the width and the limit. Answers start with a 16-bit status, and their decoders
// give nothing when length and content disagree. These two widths must match what encodeRequest
// writes per entry.
constexpr std::size_t kSetEntry = kSetParamRequest;
constexpr std::size_t kGetEntry = kGetParamRequest;

std::vector<std::uint8_t> encodeRequest(const std::vector<BatchEntry>& entries, std::size_t limit, bool set)
{
    // The count travels in one byte, so a limit passed in here must not exceed 255.
    if (entries.empty() || entries.size() > limit)
        return {};
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    for (const BatchEntry& e : entries) {
        putU16(out, e.id);
        // A set entry takes 2 + 4 = 6 bytes. A get entry takes 2 + 2 = 4, as only the low 16 bits
        // of `value`, the index, are sent.
        if (set)
            putU32(out, e.value);
        else
            putU16(out, static_cast<std::uint16_t>(e.value));
    }
    return out;
}

std::optional<std::vector<BatchEntry>> decodeRequest(const std::vector<std::uint8_t>& payload,
                                                     std::size_t limit, std::size_t entrySize)
{
    if (payload.empty())
        return std::nullopt;
    const std::size_t count = payload[0];
    // The length must match the count exactly, with neither missing nor surplus bytes: three get
    // entries need 1 + 4 * 3 = 13. This also keeps the reads in the loop within the payload.
    if (count < 1 || count > limit || payload.size() != 1 + entrySize * count)
        return std::nullopt;
    std::vector<BatchEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = payload.data() + 1 + entrySize * i;
        entries[i].id = getU16(p);
        // The width alone tells the two kinds apart here, so they must stay different.
        entries[i].value = entrySize == kSetEntry ? getU32(p + 2) : getU16(p + 2);
    }
    return entries;
}

} // namespace

std::vector<std::uint8_t> encodeSetParamsRequest(const std::vector<BatchEntry>& entries)
{
    return encodeRequest(entries, kMaxSetBatch, true);
}

std::vector<std::uint8_t> encodeGetParamsRequest(const std::vector<BatchEntry>& entries)
{
    return encodeRequest(entries, kMaxGetBatch, false);
}

std::optional<std::vector<BatchEntry>> decodeSetParamsRequest(const std::vector<std::uint8_t>& payload)
{
    return decodeRequest(payload, kMaxSetBatch, kSetEntry);
}

std::optional<std::vector<BatchEntry>> decodeGetParamsRequest(const std::vector<std::uint8_t>& payload)
{
    return decodeRequest(payload, kMaxGetBatch, kGetEntry);
}

std::vector<std::uint8_t> encodeSetParamsAnswer(const SetParamsAnswer& answer)
{
    std::vector<std::uint8_t> out;
    putU16(out, answer.status);
    out.push_back(answer.refusedEntry);
    return out;
}

std::vector<std::uint8_t> encodeGetParamsAnswer(const GetParamsAnswer& answer)
{
    std::vector<std::uint8_t> out;
    putU16(out, answer.status);
    // The count is one byte, so an answer can describe at most 255 values.
    out.push_back(static_cast<std::uint8_t>(answer.values.size()));
    for (const std::uint32_t v : answer.values)
        putU32(out, v);
    return out;
}

std::optional<SetParamsAnswer> decodeSetParamsAnswer(const std::vector<std::uint8_t>& payload)
{
    // A bare status passes only as a refusal. A bare OK falls through to the length test and gives
    // nothing, since success has to come in the full form.
    if (payload.size() == kStatusPayload && getU16(payload.data()) != STATUS_OK)
        return SetParamsAnswer{getU16(payload.data()), kNoEntry};
    if (payload.size() != kSetParamsAnswer)
        return std::nullopt;
    const SetParamsAnswer answer{getU16(payload.data()), payload[2]};
    // Taken means nothing was refused.
    if (answer.status == STATUS_OK && answer.refusedEntry != kNoEntry)
        return std::nullopt;
    return answer;
}

std::optional<GetParamsAnswer> decodeGetParamsAnswer(const std::vector<std::uint8_t>& payload,
                                                     std::size_t asked)
{
    // As for the set answer, a bare status counts only when it is a refusal; the values are then
    // empty.
    if (payload.size() == kStatusPayload && getU16(payload.data()) != STATUS_OK)
        return GetParamsAnswer{getU16(payload.data()), {}};
    if (payload.size() < kGetParamsAnswerHead)
        return std::nullopt;
    GetParamsAnswer answer{getU16(payload.data()), {}};
    const std::size_t count = payload[2];
    // The request's count is compared because the answer repeats no ids: values can be matched to
    // entries only by position. Two values asked for and an OK status make 3 + 4 * 2 = 11 bytes.
    const std::size_t expected = answer.status == STATUS_OK ? asked : 0;
    if (count != expected || payload.size() != kGetParamsAnswerHead + 4 * count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i)
        answer.values.push_back(getU32(payload.data() + kGetParamsAnswerHead + 4 * i));
    return answer;
}

} // namespace vyrn::device::protocol
