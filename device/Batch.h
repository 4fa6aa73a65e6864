// SPDX-License-Identifier: Apache-2.0
// The batch requests and answers of protocol version 3 (SET_PARAMS, GET_PARAMS), both
// ways: the device library builds requests and reads answers, the module simulator reads
// requests and builds answers. Payloads only; the frame around them is FrameCodec's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vyrn::device::protocol {

struct BatchEntry
{
    std::uint16_t id = 0;
    std::uint32_t value = 0; // SET_PARAMS: the value; GET_PARAMS: the index (u16)
    bool operator==(const BatchEntry&) const = default;
};

// Requests. Encoding gives an empty payload for a count outside the batch's limits.
std::vector<std::uint8_t> encodeSetParamsRequest(const std::vector<BatchEntry>& entries);
std::vector<std::uint8_t> encodeGetParamsRequest(const std::vector<BatchEntry>& entries);
// The entries of a request; nothing when its count or length is wrong (status 5).
std::optional<std::vector<BatchEntry>> decodeSetParamsRequest(const std::vector<std::uint8_t>& payload);
std::optional<std::vector<BatchEntry>> decodeGetParamsRequest(const std::vector<std::uint8_t>& payload);

struct SetParamsAnswer
{
    std::uint16_t status = 0;
    std::uint8_t refusedEntry = 0xFF; // the first entry refused; 0xFF when none was
    bool operator==(const SetParamsAnswer&) const = default;
};

struct GetParamsAnswer
{
    std::uint16_t status = 0;
    std::vector<std::uint32_t> values; // every value asked for, or none when refused
    bool operator==(const GetParamsAnswer&) const = default;
};

std::vector<std::uint8_t> encodeSetParamsAnswer(const SetParamsAnswer& answer);
std::vector<std::uint8_t> encodeGetParamsAnswer(const GetParamsAnswer& answer);

// The answer to a batch, or nothing when the payload is no such answer. A refusal may come
// as the status alone (a module before version 3 answers "unknown command" that way).
std::optional<SetParamsAnswer> decodeSetParamsAnswer(const std::vector<std::uint8_t>& payload);
// `asked`: the count of the request; an OK answer must carry exactly that many values,
// a refusal none.
std::optional<GetParamsAnswer> decodeGetParamsAnswer(const std::vector<std::uint8_t>& payload,
                                                     std::size_t asked);

} // namespace vyrn::device::protocol
