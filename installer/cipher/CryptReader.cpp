/*
 * Reads ahead through a ring of kSlots chunk buffers. Produce fills and ciphers the slot at tail
 * on the background thread, while the caller takes the slot at head with Next and hands it back
 * with Release. filled_, guarded by mutex_, counts the slots ready for the caller and is the only
 * handover between the threads. After a short or failed chunk the producer ends, and Run sets
 * finished_.
 */
#include "installer/cipher/CryptReader.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace installer {

CryptReader::CryptReader(int fd, const CryptKeyStream& stream) : fd_(fd), stream_(stream) {
    for (Slot& slot : slots_)
        slot.bytes.resize(CryptKeyStream::kChunk);
    try {
        // The thread may start filling slots before the constructor returns, which is why every
        // slot is sized first.
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: Next reads on the caller's thread.
    }
}

CryptReader::~CryptReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ wakes a producer that waits for a free slot. A producer inside Fill finishes that
        // chunk first, so the join can wait out one read.
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CryptReader::Fill(Slot& slot) const {
    std::size_t got = 0;
    slot.failed = false;
    while (got < slot.bytes.size()) {
        const ssize_t n = ::read(fd_, slot.bytes.data() + got, slot.bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            slot.failed = true;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    slot.size = got;
    // Only the bytes actually read are ciphered. The chunk starts on a block boundary because
    // every earlier chunk was a full kChunk.
    stream_.Apply(slot.bytes.data(), got);
}

void CryptReader::Run() {
    Produce();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void CryptReader::Produce() {
    std::size_t tail = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || filled_ < kSlots; });
            if (stop_)
                return;
        }
        // The slot at tail is not the caller's until filled_ counts it.
        Slot& slot = slots_[tail];
        Fill(slot);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
        if (slot.failed || slot.size < slot.bytes.size())
            return;
        tail = (tail + 1) % kSlots;
    }
}

bool CryptReader::Next(const unsigned char*& data, std::size_t& size) {
    // Without a thread, each call refills slot 0 on the caller's thread, and Release has nothing
    // to hand back.
    if (!thread_.joinable()) {
        Fill(slots_[0]);
        data = slots_[0].bytes.data();
        size = slots_[0].size;
        return !slots_[0].failed;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return filled_ > 0 || finished_; });
        // The producer has ended and every filled slot has been released: the result is an empty
        // chunk rather than a wait that would never end.
        if (filled_ == 0) {
            // Asked past the end: nothing more comes.
            data = nullptr;
            size = 0;
            return true;
        }
    }
    const Slot& slot = slots_[head_];
    data = slot.bytes.data();
    size = slot.size;
    return !slot.failed;
}

void CryptReader::Release() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --filled_;
        head_ = (head_ + 1) % kSlots;
    }
    changed_.notify_all();
}

} // namespace installer
