#include "lib_utils/clipboard_reading.hpp"

namespace lib_utils::clipboard {
namespace {

// The live marks of this thread.
thread_local int t_clipboard_reads = 0;

}  // namespace

ClipboardReading::ClipboardReading() { ++t_clipboard_reads; }

ClipboardReading::~ClipboardReading() { --t_clipboard_reads; }

bool reading_system_clipboard() { return t_clipboard_reads > 0; }

}  // namespace lib_utils::clipboard
