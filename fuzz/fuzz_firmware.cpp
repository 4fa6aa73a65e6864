// SPDX-License-Identifier: Apache-2.0
// A firmware image file, and the module's answers to the firmware update's commands as they
// come off the line. The image parser takes a file only when its header is well formed and
// the body is the one it names, and its header encodes back to the file's 128 bytes; every
// FW_ answer found in the stream is taken exactly when well formed and encodes back the same.
#include "device/FirmwareCommands.h"
#include "device/FirmwareImage.h"
#include "device/FrameCodec.h"
#include "device/Protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vyrn::device::protocol;
namespace fw = vyrn::device::firmware;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_firmware: %s\n", what);
        std::abort();
    }
}

void checkImage(const std::vector<std::uint8_t>& bytes)
{
    const fw::ImageParse parsed = fw::parseImage(bytes);
    const fw::HeaderParse header = fw::parseHeader(bytes.data(), bytes.size());
    check(parsed.image.has_value() == parsed.problem.field.empty(), "an image taken with a problem, or refused without");
    if (header.header)
        check(fw::encodeHeader(*header.header) == std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 128),
              "a header does not encode back to its bytes");
    if (!parsed.image)
        return;
    const fw::ImageFile& image = *parsed.image;
    check(header.header.has_value(), "an image taken whose header is refused");
    check(image.header.bodyLength == bytes.size() - fw::kImageHeaderSize && image.header.bodyLength > 0,
          "an image taken whose length is not its body's");
    check(fw::sha256Of(image.body.data(), image.body.size()) == image.header.bodySha256,
          "an image taken whose body is not the one it names");
}

void checkAnswer(const Frame& frame)
{
    const std::vector<std::uint8_t>& p = frame.payload;
    const bool statusOnly = p.size() == kStatusPayload && getU16(p.data()) != STATUS_OK;
    if (frame.command == CMD_FW_BEGIN || frame.command == CMD_FW_DATA) {
        const auto a = decodeOffsetAnswer(p);
        check(a.has_value() == (statusOnly || p.size() == kFwOffsetAnswer), "an offset answer taken or refused wrongly");
        if (a && !statusOnly)
            check(encodeOffsetAnswer(a->status, a->offset) == p, "an offset answer does not encode back");
    }
    if (frame.command == CMD_FW_VERIFY) {
        const auto a = decodeVerifyAnswer(p);
        check(a.has_value() == (statusOnly || p.size() == kFwVerifyAnswer), "a verify answer taken or refused wrongly");
        if (a && !statusOnly)
            check(encodeVerifyAnswer(a->status, a->digest) == p, "a verify answer does not encode back");
    }
    check(firmwareStatusText(p.size() >= 2 ? getU16(p.data()) : 0) != nullptr, "a status without words");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    checkImage(bytes);
    for (const Frame& frame : decodeFrames(bytes))
        if (frame.fromModule() && isFirmwareCommand(frame.command))
            checkAnswer(frame);
    return 0;
}
