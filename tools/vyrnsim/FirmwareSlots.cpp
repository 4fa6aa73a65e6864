// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/FirmwareSlots.h"

#include "device/FirmwareCommands.h"
#include "device/Protocol.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vyrn::sim {

using namespace device::protocol;
using device::firmware::Digest;
using device::firmware::ImageHeader;
using device::firmware::kImageHeaderSize;
using device::firmware::parseHeader;
using device::firmware::PublicKey;
using device::firmware::sha256Of;

namespace {

// Models a module that keeps firmware in two slots and updates the one it does not run from.
// begin() checks the signed header, data() programs the body sector by sector, verify() hashes it
// from the flash, and activate() marks it for powerUp() to start once as a trial, which confirm()
// then keeps. What must outlast a power cut sits in the boot record and in one marker per sector.
// m_session, m_verified and m_next live in memory, so after a restart begin() and verify() are
// needed again.
constexpr char kRecordMagic[4] = {'V', 'B', 'R', '1'};
constexpr std::uint8_t kNoTrial = 0, kTrialPending = 1, kTrialStarted = 2;
constexpr std::uint8_t kMarkerHeld = 0x00;
constexpr std::uint32_t kFactoryBodySize = 4096;

const PublicKey kTestOnlyKey = {0x19, 0x2a, 0x1c, 0xff, 0xa9, 0xce, 0xd5, 0xfe, 0xe6, 0x8b, 0x6a,
                                0xd6, 0xe9, 0x26, 0xcf, 0x14, 0x7b, 0x52, 0x62, 0xa8, 0x5c, 0xcd,
                                0xb3, 0xa9, 0x78, 0xfe, 0x25, 0x15, 0x90, 0xc5, 0x07, 0x8c};

// Field order and widths must match getSlot(): 1 byte for valid, three 4-byte numbers and a
// 32-byte digest, 45 bytes in all.
void putSlot(std::vector<std::uint8_t>& out, const SlotHeader& s)
{
    out.push_back(s.valid ? 1 : 0);
    putU32(out, s.version);
    putU32(out, s.counter);
    putU32(out, s.length);
    out.insert(out.end(), s.sha256.begin(), s.sha256.end());
}

const std::uint8_t* getSlot(const std::uint8_t* p, SlotHeader& s)
{
    s.valid = p[0] != 0;
    s.version = getU32(p + 1);
    s.counter = getU32(p + 5);
    s.length = getU32(p + 9);
    std::copy_n(p + 13, s.sha256.size(), s.sha256.begin());
    return p + 13 + s.sha256.size();
}

std::vector<std::uint8_t> encodeRecord(const BootRecord& r)
{
    std::vector<std::uint8_t> out(kRecordMagic, kRecordMagic + sizeof kRecordMagic);
    putU32(out, r.sequence);
    out.push_back(r.confirmedSlot);
    out.push_back(r.trial);
    out.push_back(r.trialSlot);
    out.push_back(r.transfer ? 1 : 0);
    putU32(out, r.securityCounter);
    for (const SlotHeader& s : r.images)
        putSlot(out, s);
    putSlot(out, r.incoming);
    // The digest covers everything before it, so a record cut off while being written does not
    // decode and loadRecord() falls back on the other copy.
    const Digest check = sha256Of(out.data(), out.size());
    out.insert(out.end(), check.begin(), check.end());
    return out;
}

std::optional<BootRecord> decodeRecord(const std::vector<std::uint8_t>& bytes)
{
    // The head takes 16 bytes (magic 4, sequence 4, four single bytes, counter 4), then come two
    // images and the incoming slot at 45 each: 151, with the digest after them up to 183.
    constexpr std::size_t kBody = 16 + 3 * 45;
    if (bytes.size() < kBody + 32 || std::memcmp(bytes.data(), kRecordMagic, sizeof kRecordMagic) != 0)
        return std::nullopt;
    if (sha256Of(bytes.data(), kBody) != *reinterpret_cast<const Digest*>(bytes.data() + kBody))
        return std::nullopt;
    BootRecord r;
    const std::uint8_t* p = bytes.data();
    r.sequence = getU32(p + 4);
    // The mask keeps the number usable as an index into the two images.
    r.confirmedSlot = p[8] & 1;
    r.trial = p[9];
    r.trialSlot = p[10] & 1;
    r.transfer = p[11] != 0;
    r.securityCounter = getU32(p + 12);
    p += 16;
    for (SlotHeader& s : r.images)
        p = getSlot(p, s);
    getSlot(p, r.incoming);
    return r;
}

// A fixed pattern, the same on every run, so its digest is too: bytes 0, 1 and 2 are 3, 10 and 17,
// and byte 37 wraps from 262 to 6. A slot smaller than the factory body gets a shorter one.
std::vector<std::uint8_t> factoryBody(std::uint32_t capacity)
{
    std::vector<std::uint8_t> body(std::min(kFactoryBodySize, capacity));
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return body;
}

Frame answerFrame(const Frame& request, std::vector<std::uint8_t> payload)
{
    return Frame{kModuleFlag, request.sequence, request.command, std::move(payload)};
}

std::vector<std::uint8_t> statusOnly(std::uint16_t status)
{
    std::vector<std::uint8_t> out;
    putU16(out, status);
    return out;
}

} // namespace

const PublicKey& testOnlyPublicKey()
{
    return kTestOnlyKey;
}

FirmwareSlots::FirmwareSlots(FirmwareOptions options)
    : m_options(std::move(options)), m_flash(m_options.geometry)
{
    if (m_options.trusted.empty())
        m_options.trusted.push_back(kTestOnlyKey);
}

bool FirmwareSlots::start(std::string* error)
{
    // Stays true when there is no file, so a flash in memory gets the factory's content at each
    // start, while an existing file keeps its record and slots.
    bool created = true;
    if (!m_options.flashPath.empty() && !m_flash.attach(m_options.flashPath, &created, error))
        return false;
    if (created)
        makeFactoryFlash();
    // Set once the factory content is in place but before powerUp(), whose own record writes can
    // already meet the cut.
    m_flash.setCut(m_options.cut);
    powerUp();
    return true;
}

// A new module: the factory's firmware, confirmed, in both copies of the record.
void FirmwareSlots::makeFactoryFlash()
{
    const std::vector<std::uint8_t> body = factoryBody(m_options.geometry.slotCapacity);
    const std::uint32_t sector = m_options.geometry.sectorSize;
    const int slot = m_options.factorySlot & 1;
    for (std::uint32_t at = 0, s = 0; at < body.size(); at += sector, ++s)
        m_flash.preset(m_flash.sectorUnit(slot, s),
                       std::vector<std::uint8_t>(body.begin() + at, body.begin() + std::min<std::size_t>(body.size(), at + sector)));
    BootRecord r;
    r.confirmedSlot = static_cast<std::uint8_t>(slot);
    r.securityCounter = m_options.factoryCounter;
    r.images[slot] = {true, m_options.factoryVersion, m_options.factoryCounter, static_cast<std::uint32_t>(body.size()),
                      sha256Of(body.data(), body.size())};
    // Both copies carry sequence 0. loadRecord() replaces its choice only for a higher number, so
    // it takes copy 0, and the first writeRecord() goes to copy 1 with sequence 1.
    m_flash.preset(m_flash.recordUnit(0), encodeRecord(r));
    r.sequence = 0;
    m_flash.preset(m_flash.recordUnit(1), encodeRecord(r));
}

bool FirmwareSlots::loadRecord()
{
    std::optional<BootRecord> best;
    for (int copy = 0; copy < 2; ++copy) {
        const auto bytes = m_flash.read(m_flash.recordUnit(copy));
        const auto r = bytes ? decodeRecord(*bytes) : std::nullopt;
        if (r && (!best || r->sequence > best->sequence)) {
            best = r;
            m_recordCopy = copy;
        }
    }
    if (best)
        m_record = *best;
    return best.has_value();
}

// The older copy is erased and written, so a cut leaves the newer one as it was.
bool FirmwareSlots::writeRecord(BootRecord record)
{
    record.sequence = m_record.sequence + 1;
    const int copy = 1 - m_recordCopy;
    const std::vector<std::uint8_t> bytes = encodeRecord(record);
    if (!m_flash.erase(m_flash.recordUnit(copy)) || !m_flash.program(m_flash.recordUnit(copy), 0, bytes.data(), bytes.size()))
        return false;
    // Memory follows only after both flash operations succeeded; on failure m_record and
    // m_recordCopy still describe the copy that was left alone.
    m_record = record;
    m_recordCopy = copy;
    return true;
}

std::optional<Digest> FirmwareSlots::slotDigest(int slot, std::uint32_t length) const
{
    std::vector<std::uint8_t> body;
    body.reserve(length);
    const std::uint32_t sector = m_options.geometry.sectorSize;
    for (std::uint32_t s = 0; s * sector < length; ++s) {
        const auto bytes = m_flash.read(m_flash.sectorUnit(slot, s));
        if (!bytes)
            return std::nullopt;
        // The last sector counts only up to the body's end: with 4096-byte sectors and a length of
        // 10000, the third adds 1808 bytes.
        body.insert(body.end(), bytes->begin(), bytes->begin() + std::min(sector, length - s * sector));
    }
    return sha256Of(body.data(), body.size());
}

bool FirmwareSlots::slotVerifies(int slot, const SlotHeader& header) const
{
    // The length is checked before any read, since a larger one would lead slotDigest() past the
    // slot's sectors.
    if (!header.valid || header.length == 0 || header.length > m_options.geometry.slotCapacity)
        return false;
    const auto digest = slotDigest(slot, header.length);
    return digest && *digest == header.sha256;
}

void FirmwareSlots::powerUp()
{
    // Only the session is forgotten here; the record's transfer flag and the sector markers stay
    // on the flash, so begin() can resume the body.
    m_session = m_verified = m_restart = false;
    m_sector.clear();
    m_bootable = loadRecord();
    if (!m_bootable)
        return;
    BootRecord r = m_record;
    if (r.trial == kTrialPending && slotVerifies(r.trialSlot, r.images[r.trialSlot])) {
        // Written before the new firmware counts as running: if power goes before confirm(), the
        // next boot finds the trial started, not pending, and goes back to the confirmed slot.
        r.trial = kTrialStarted;
        if (!writeRecord(r))
            return;
        m_running = r.trialSlot;
        m_slotState = kSlotTrial;
        return;
    }
    if (r.trial != kNoTrial) {
        // A trial that was not confirmed, or one that does not verify: back to the slot before.
        r.trial = kNoTrial;
        if (!writeRecord(r))
            return;
    }
    m_running = m_record.confirmedSlot;
    m_slotState = kSlotConfirmed;
    // The confirmed slot is hashed too, and when it does not match, the other slot is not tried.
    m_bootable = slotVerifies(m_running, m_record.images[m_running]);
}

bool FirmwareSlots::takeRestart()
{
    return std::exchange(m_restart, false);
}

Frame FirmwareSlots::answer(const Frame& request, bool inConfig)
{
    if (inConfig) {
        // These two commands carry an offset in every answer, so their refusal keeps that shape.
        if (request.command == CMD_FW_BEGIN || request.command == CMD_FW_DATA)
            return answerFrame(request, encodeOffsetAnswer(STATUS_NOT_IN_CONFIG_MODE, 0));
        return answerFrame(request, statusOnly(STATUS_NOT_IN_CONFIG_MODE));
    }
    const bool empty = request.payload.empty();
    const std::uint16_t badLength = STATUS_BAD_LENGTH;
    switch (request.command) {
    case CMD_FW_BEGIN: return answerFrame(request, begin(request.payload));
    case CMD_FW_DATA: return answerFrame(request, data(request.payload));
    case CMD_FW_VERIFY: return answerFrame(request, empty ? verify() : statusOnly(badLength));
    case CMD_FW_ACTIVATE: return answerFrame(request, statusOnly(empty ? activate() : badLength));
    case CMD_FW_CONFIRM: return answerFrame(request, statusOnly(empty ? confirm() : badLength));
    default: return answerFrame(request, statusOnly(empty ? abort() : badLength));
    }
}

bool FirmwareSlots::trusted(const std::vector<std::uint8_t>& header, const ImageHeader& h) const
{
    // A key counts only if its id is the one the header names and the signature verifies with it.
    return std::any_of(m_options.trusted.begin(), m_options.trusted.end(), [&](const PublicKey& key) {
        return device::firmware::keyIdOf(key) == h.keyId && device::firmware::signatureValid(header, key);
    });
}

// Bytes of the incoming body the inactive slot holds: whole sectors programmed and read
// back, in order from the first, as their markers say.
std::uint32_t FirmwareSlots::heldBytes(const SlotHeader& incoming) const
{
    const std::uint32_t sector = m_options.geometry.sectorSize;
    std::uint32_t held = 0;
    for (std::uint32_t s = 0; held < incoming.length; ++s) {
        const auto marker = m_flash.read(m_flash.markerUnit(s));
        if (!marker || (*marker)[0] != kMarkerHeld || !m_flash.readable(m_flash.sectorUnit(target(), s)))
            break;
        // Capped at the body's length: with 4096-byte sectors and a body of 10000, two held
        // sectors give 8192 and the third gives 10000, not 12288.
        held = std::min(incoming.length, held + sector);
    }
    return held;
}

std::vector<std::uint8_t> FirmwareSlots::begin(const std::vector<std::uint8_t>& header)
{
    const auto refuse = [](std::uint16_t status) { return encodeOffsetAnswer(status, 0); };
    const auto parsed = header.size() == kImageHeaderSize ? parseHeader(header.data(), header.size())
                                                          : device::firmware::HeaderParse{};
    if (!parsed.header)
        return refuse(STATUS_BAD_LENGTH);
    const ImageHeader& h = *parsed.header;
    // Checked before the header's other fields are acted on, as only the signature vouches for
    // them.
    if (!trusted(header, h))
        return refuse(STATUS_BAD_SIGNATURE);
    if (h.hardwareId != m_options.hardwareId)
        return refuse(STATUS_WRONG_HARDWARE);
    // An equal counter passes, so firmware of the same level can be installed again.
    if (h.securityCounter < m_record.securityCounter)
        return refuse(STATUS_DOWNGRADE);
    if (h.bodyLength == 0 || h.bodyLength > m_options.geometry.slotCapacity)
        return refuse(STATUS_TOO_LARGE);
    // During a trial the other slot holds the confirmed firmware, the one to go back to, so it
    // must not be overwritten.
    if (m_slotState == kSlotTrial)
        return refuse(STATUS_NO_UPDATE);
    const SlotHeader incoming{false, h.firmwareVersion, h.securityCounter, h.bodyLength, h.bodySha256};
    BootRecord r = m_record;
    m_session = m_verified = false;
    m_sector.clear();
    // The same length and digest mean the same body, so the sectors already held are kept. Version
    // and counter may differ, and are then taken from the new header.
    if (r.transfer && r.incoming.length == h.bodyLength && r.incoming.sha256 == h.bodySha256) {
        m_next = heldBytes(r.incoming);
        if ((r.incoming.version != incoming.version || r.incoming.counter != incoming.counter)) {
            r.incoming = incoming;
            if (!writeRecord(r))
                return refuse(STATUS_NO_UPDATE);
        }
    } else {
        std::vector<std::size_t> markers;
        for (std::uint32_t s = 0; s < m_options.geometry.sectorsPerSlot(); ++s)
            markers.push_back(m_flash.markerUnit(s));
        r.transfer = true;
        r.incoming = incoming;
        r.images[target()].valid = false;
        // Markers go first: were the record written first, a cut in between would leave the new
        // transfer with the old body's markers, and heldBytes() would count sectors that never
        // arrived. The record in turn marks the slot invalid before data() erases any of it.
        if (!m_flash.erase(markers) || !writeRecord(r))
            return refuse(STATUS_NO_UPDATE);
        m_next = 0;
    }
    m_session = true;
    return encodeOffsetAnswer(STATUS_OK, m_next);
}

std::vector<std::uint8_t> FirmwareSlots::data(const std::vector<std::uint8_t>& payload)
{
    if (!m_session)
        return encodeOffsetAnswer(STATUS_NO_UPDATE, 0);
    if (payload.size() <= kFwDataHead)
        return encodeOffsetAnswer(STATUS_BAD_LENGTH, m_next);
    const std::uint32_t offset = getU32(payload.data());
    const std::uint32_t length = m_record.incoming.length;
    // Both faults answer before the offset is looked at, so nothing is programmed.
    if (m_options.dataFault == DataFault::PastTheEnd)
        return encodeOffsetAnswer(STATUS_OK, length + m_options.geometry.sectorSize);
    if (m_options.dataFault == DataFault::BackToZero)
        return encodeOffsetAnswer(STATUS_OK, 0);
    // Not an error: the answer names the offset wanted, so a host that repeats or skips a block
    // can carry on from there. Once the body is complete, further data is ignored the same way.
    if (offset != m_next || m_next >= length)
        return encodeOffsetAnswer(STATUS_OK, m_next);
    const std::uint32_t sector = m_options.geometry.sectorSize;
    const std::uint32_t page = m_options.geometry.pageSize;
    const std::uint8_t* bytes = payload.data() + kFwDataHead;
    std::uint32_t left = std::min<std::uint32_t>(static_cast<std::uint32_t>(payload.size() - kFwDataHead), length - m_next);
    while (left > 0) {
        const std::uint32_t s = m_next / sector;
        const std::size_t unit = m_flash.sectorUnit(target(), s);
        // A resumed transfer and a sector that read back wrong both restart on a sector boundary,
        // so they pass through this erase before anything is programmed.
        if (m_next % sector == 0) {
            if (!m_flash.erase(unit))
                return {};
            m_sector.clear();
        }
        // Up to the end of the page, which is one program operation.
        const std::uint32_t run = std::min(left, page - m_next % page);
        // With 256-byte pages and m_next at 1000, the first run is 24 bytes, up to 1024; whole
        // pages follow.
        if (!m_flash.program(unit, m_next % sector, bytes, run))
            return {};
        m_sector.insert(m_sector.end(), bytes, bytes + run);
        m_next += run;
        bytes += run;
        left -= run;
        if (m_next % sector == 0 || m_next == length) {
            // The sector is held once it reads back as it was sent.
            const auto back = m_flash.read(unit);
            if (!back || !std::equal(m_sector.begin(), m_sector.end(), back->begin())) {
                // Back to the sector's start; the rest of this payload is dropped and the answer
                // asks the host for the sector again.
                m_next = s * sector;
                break;
            }
            const std::uint8_t held = kMarkerHeld;
            // Programmed last, so a cut before this point leaves the sector unmarked and begin()
            // asks for it again.
            if (!m_flash.program(m_flash.markerUnit(s), 0, &held, 1))
                return {};
        }
    }
    return encodeOffsetAnswer(STATUS_OK, m_next);
}

std::vector<std::uint8_t> FirmwareSlots::verify()
{
    Digest none{};
    if (!m_session)
        return encodeVerifyAnswer(STATUS_NO_UPDATE, none);
    const SlotHeader& incoming = m_record.incoming;
    if (m_next < incoming.length)
        return encodeVerifyAnswer(STATUS_BODY_INCOMPLETE, none);
    // Hashed from the flash, not from the payloads, so sectors held since before a restart are
    // covered too.
    const auto digest = slotDigest(target(), incoming.length);
    if (!digest || *digest != incoming.sha256) {
        // A body that did not verify is never resumed.
        BootRecord r = m_record;
        // Without the flag the next begin() erases the markers and takes the body from 0, even for
        // the same image.
        r.transfer = false;
        m_session = false;
        writeRecord(r);
        return encodeVerifyAnswer(STATUS_BODY_MISMATCH, digest.value_or(none));
    }
    m_verified = true;
    return encodeVerifyAnswer(STATUS_OK, *digest);
}

std::uint16_t FirmwareSlots::activate()
{
    if (!m_session || !m_verified)
        return STATUS_NO_UPDATE;
    // One record write changes everything together: the slot becomes valid, the transfer ends and
    // the trial is pending. confirmedSlot stays as it was, so a failed trial has somewhere to
    // return to.
    BootRecord r = m_record;
    SlotHeader slot = r.incoming;
    slot.valid = true;
    r.images[target()] = slot;
    r.transfer = false;
    r.trial = kTrialPending;
    r.trialSlot = static_cast<std::uint8_t>(target());
    if (!writeRecord(r))
        return STATUS_NO_UPDATE;
    m_session = m_verified = false;
    // Nothing switches here; the new slot runs only after the restart, when powerUp() has hashed
    // it again.
    m_restart = true;
    return STATUS_OK;
}

std::uint16_t FirmwareSlots::confirm()
{
    if (m_slotState != kSlotTrial || m_record.trial != kTrialStarted)
        return STATUS_NO_UPDATE;
    BootRecord r = m_record;
    r.confirmedSlot = m_running;
    r.trial = kNoTrial;
    // Raised only now, so a trial that reverts leaves the limit as it was. With a counter of 3 and
    // an image of 5, begin() afterwards refuses 4 and still takes 5.
    r.securityCounter = std::max(r.securityCounter, r.images[m_running].counter);
    if (!writeRecord(r))
        return STATUS_NO_UPDATE;
    m_slotState = kSlotConfirmed;
    return STATUS_OK;
}

std::uint16_t FirmwareSlots::abort()
{
    m_session = m_verified = false;
    // The record is written only if a transfer was open, so an abort with nothing to end costs no
    // flash operation and still answers OK.
    if (m_record.transfer) {
        BootRecord r = m_record;
        r.transfer = false;
        writeRecord(r);
    }
    return STATUS_OK;
}

} // namespace vyrn::sim
