/*
 * Lets a test look at log records after the call that logged them has returned. `log` turns a
 * record's text into owned strings and appends the result under a mutex, and `records` hands out a
 * snapshot taken under the same mutex. `BorrowedRecord` goes the other way and builds a facade
 * record on top of a captured one, so the captured one must outlive it and stay unchanged.
 */
#pragma once
// A logger that keeps owned copies of the records it is given.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_utils/log.hpp"

namespace lib_log::testing {

struct CapturedRecord {
    lib_utils::log::Level level = lib_utils::log::Level::Info;
    std::string target;
    std::string message;
    std::optional<std::string> module_path;
    std::optional<std::string> file;
    std::optional<std::uint32_t> line;
    std::vector<std::pair<std::string, std::string>> key_values;
};

class CaptureLogger final : public lib_utils::log::Logger {
public:
    bool enabled(const lib_utils::log::Metadata&) const override { return true; }
    void log(const lib_utils::log::Record& record) override {
        CapturedRecord copy;
        copy.level = record.level();
        copy.target = std::string(record.target());
        copy.message = std::string(record.message);
        if (record.module_path) copy.module_path = std::string(*record.module_path);
        if (record.file) copy.file = std::string(*record.file);
        copy.line = record.line;
        for (const auto& kv : record.key_values) {
            copy.key_values.emplace_back(std::string(kv.key), std::string(kv.value));
        }
        // The copy is complete before the lock is taken, so the mutex covers just the append.
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(copy));
    }
    void flush() override {}

    std::vector<CapturedRecord> records() const {
        // Returning a copy lets the caller read without the lock while other threads go on
        // logging.
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<CapturedRecord> records_;
};

// A record that borrows from a captured one (for reading a notice back).
struct BorrowedRecord {
    explicit BorrowedRecord(const CapturedRecord& captured) {
        for (const auto& [key, value] : captured.key_values) {
            key_values.push_back(lib_utils::log::KeyValue{key, value});
        }
        // Module path, file and line stay at their defaults; just the level, target, message and
        // pairs are carried over.
        record.metadata = lib_utils::log::Metadata{captured.level, captured.target};
        record.message = captured.message;
        record.key_values = key_values;
    }
    std::vector<lib_utils::log::KeyValue> key_values;
    lib_utils::log::Record record;
};

}  // namespace lib_log::testing
