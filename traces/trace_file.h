#pragma once
// The trace files ".V9R" (real-time) and ".V9H" (historical): the records of
// their header and the reader and writer of their parts, in file order:
//
//   TRACE_FILE_HEADER   7984 bytes, holding the channel configuration
//                       (TRACE_CHANNEL_CONFIG, also the whole content of the
//                       channel configuration files "V9_MNTWAVE.DAT" and
//                       "V9_HIMWAVE.DAT") and the 99 parameter entries
//   rows                data-count rows of i16 words, one per stored slot
//   bank words          real-time files only: one u16 per row, 1 = gap sample
//   comment             u32 length, then the text without a terminator
//
// Writer and reader agree only through the two channel counts of the stored
// configuration (which slots a row holds) and the kind of the reader (bank
// words or not); the format word, the trace type and the version tag are read
// but not tested. The reader checks what the header says against the record
// it reads into (counts, data count within the capacity) and refuses a header
// that does not fit, so that no file can make it write beyond an array.
//
// Plain code over the framework's byte archive: no window, no document. A
// short file or a refused header raises fw::CArchiveException (endOfFile,
// badSchema), which a document's open turns into a failed open.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/archive.h"
#include "trace/engine/trace_records.h"

static_assert(std::endian::native == std::endian::little, "the records are the file's bytes");

constexpr int kTraceAnalogMax = 5;
constexpr int kTraceDigitalMax = 5;
constexpr int kTraceChannelRows = 10;  // display channels of a configuration
constexpr int kTraceParamEntries = 99;

// Kinds of a display channel.
constexpr std::int16_t kTraceChannelUnused = 0;
constexpr std::int16_t kTraceChannelAnalog = 1;
constexpr std::int16_t kTraceChannelDigital = 2;

// Display-format word of an analogue channel: bit 15 the samples are signed,
// bits 0-14 the decimals.
constexpr std::uint16_t kTraceFormatSigned = 0x8000;
constexpr std::uint16_t kTraceFormatDecimals = 0x7FFF;

#pragma pack(push, 1)

// A display channel is one of ten rows: the analogue channels first (as many
// as the analogue count), then the digital channels.
struct TRACE_CHANNEL_CONFIG {
  std::int16_t analog_count;            //   0: 0..5
  std::int16_t digital_count;           //   2: 0..5, analogue + digital at most 10
  std::int16_t kind[10];                //   4: kTraceChannel...
  std::uint8_t source[10];              //  24: analogue: signal-source code; digital: bit 0..15 in its flag group
  std::uint8_t flag_group[10];          //  34: digital: index of the group in the digital flag table
  std::int32_t trigger_flag[10];        //  44: non-zero: the channel takes part in the trigger
  std::int16_t function[5];             //  84: analogue: 0 none, 1 low-pass filter, 2 peak
  std::int16_t low_pass[5];             //  94: analogue: low-pass filter constant choice
  std::int16_t trigger_level[5];        // 104: analogue: in the display units of the source
  std::int16_t edge[10];                // 114: 0 unused, 1 rising, 2 falling; digital also 3 low, 4 high
  std::int16_t sampling_code;           // 134
  std::int16_t post_trigger;            // 136
  std::int16_t save_range;              // 138: 0 all samples, 1 the displayed screen; a file holds 0
  std::int16_t time_axis_code;          // 140: time per screen
  std::int16_t amplitude[10];           // 142
  std::int16_t position[10];            // 162: position adjustment
  std::int16_t source_list_mode;        // 182: 1 every named source, 0 only the selectable kinds
  std::int16_t print_trigger_value;     // 184: trigger level printed with the trigger line
  char print_trigger_unit[10];          // 186: its unit text
  char wave_name[10][40];               // 196
  std::int16_t y_zoom[5];               // 596: amplitude-ratio code
  std::int16_t trigger_mode;            // 606: historical: 0 single, 1 normal
  std::int32_t y_division[5];           // 608
  std::uint8_t reserved1[40];           // 628: written as held
  std::int32_t hide[10];                // 668: non-zero: the channel's line is not drawn
  std::uint8_t reserved2[16];           // 708: written as held
  char version[10];                     // 724: "Vs-V" + major.minor of the writing program
};

struct TRACE_PARAM_ENTRY {
  std::int32_t show;                    //  0: 1 listed always, 0 only with the Scp option
  std::int32_t number;                  //  4: 1..99, 0 in an empty entry
  char name[50];                        //  8: at most 49 characters
  char value[14];                       // 58: at most 13 characters
};

struct TRACE_FILE_HEADER {
  std::int16_t format;                  //   0: 1
  std::int16_t trace_type;              //   2: 1 real-time, 0 historical
  std::int16_t bank_failure;            //   4: this system writes 0
  std::int32_t trigger_found;           //   6
  std::uint32_t trigger_index;          //  10: from the first stored sample
  std::int16_t trigger_channel;         //  14: analogue channel from 1; 0 digital or none
  char amp_type[40];                    //  16: as read when the trace started
  std::int16_t x_unit;                  //  56
  std::int16_t sample_ms;               //  58: whole ms
  std::int16_t x_scale_max;             //  60: ms per screen less one sample time
  std::int16_t x_grid;                  //  62: ms
  std::uint32_t display_start;          //  64: ms of the sample at the left edge of the screen
  std::uint32_t data_count;             //  68: samples stored per channel
  float scale[5];                       //  72: physical value per raw unit
  float offset[5];                      //  92
  std::int16_t display_format[5];       // 112: kTraceFormat...
  TRACE_CHANNEL_CONFIG config;          // 122
  TRACE_PARAM_ENTRY params[99];         // 856
};

#pragma pack(pop)

static_assert(sizeof(TRACE_CHANNEL_CONFIG) == 734);
static_assert(offsetof(TRACE_CHANNEL_CONFIG, sampling_code) == 134 && offsetof(TRACE_CHANNEL_CONFIG, wave_name) == 196);
static_assert(offsetof(TRACE_CHANNEL_CONFIG, hide) == 668 && offsetof(TRACE_CHANNEL_CONFIG, version) == 724);
static_assert(sizeof(TRACE_PARAM_ENTRY) == 72 && offsetof(TRACE_PARAM_ENTRY, value) == 58);
static_assert(sizeof(TRACE_FILE_HEADER) == 7984);
static_assert(offsetof(TRACE_FILE_HEADER, trigger_index) == 10 && offsetof(TRACE_FILE_HEADER, data_count) == 68);
static_assert(offsetof(TRACE_FILE_HEADER, config) == 122 && offsetof(TRACE_FILE_HEADER, params) == 856);

// The channel arrays (0-4 analogue channels 1-5, 5 the digital word) that a
// row holds, in row order, for the counts of a configuration; how many.
int TraceFile_Slots(int analog_count, int digital_count, int (&arrays)[kTrgChannels]);

// Whether a header fits a record of `capacity` samples: counts 0..5, their sum
// at most 10, the data count within the capacity.
bool TraceFile_HeaderFits(const TRACE_FILE_HEADER& header, std::uint32_t capacity);

// ---- Reading ------------------------------------------------------------------------------------
// The bytes of a file being loaded, read from its archive into one buffer,
// from which the header, the rows, the bank words and the comment are taken
// in turn: a file of up to about 7,000 samples comes in one read of the
// system (its parts read one by one took five, each costing as much as
// copying kilobytes); the rows of a longer one come through the buffer in
// blocks of 120 KiB, and a later part of 4 KiB or more from the file straight
// to its place. The file is read ahead: nothing else may read the archive
// after it.
class TraceFileInput {
 public:
  // 10,240 rows of six words, and 16 bytes that a group of rows may load past
  // the last one.
  static constexpr std::size_t kSize = 122'880;
  static constexpr std::size_t kBufferWords = (kSize + 16) / sizeof(std::int16_t);

  // Over a buffer of kBufferWords of the caller's (a reader that loads again
  // keeps one: a fresh one comes from fresh pages of the system each time),
  // or one of its own.
  TraceFileInput(fw::CArchive& ar, std::int16_t* buffer);
  explicit TraceFileInput(fw::CArchive& ar);
  TraceFileInput(const TraceFileInput&) = delete;
  TraceFileInput& operator=(const TraceFileInput&) = delete;

  fw::CArchive& archive() const { return ar_; }
  // Up to `n` bytes into `to`; fewer only where the file ends.
  std::size_t Read(void* to, std::size_t n);
  // `n` bytes into `to`, or the archive's end-of-file exception.
  void ReadExact(void* to, std::size_t n);
  // The next whole rows of `row_bytes` bytes (at most a few kilobytes a row),
  // at most `most` of them, at an even address with 16 readable bytes past
  // the last one; taken with Take. 0 rows where the file ends.
  std::size_t Rows(std::size_t row_bytes, std::size_t most, const std::int16_t*& at);
  void Take(std::size_t bytes) { at_ += bytes; }

 private:
  static constexpr std::size_t kSlack = 16;
  static constexpr std::size_t kDirect = 4096;
  // Reads up to `want` more after what the buffer still holds (which moves to
  // its start); the first read fills it.
  void Fill(std::size_t want);

  fw::CArchive& ar_;
  std::unique_ptr<std::int16_t[]> own_;
  char* bytes_;
  std::size_t at_ = 0, end_ = 0;
  bool ended_ = false;
  bool read_ = false;
};

// The 7984 header bytes into `header`; refused (badSchema) when they do not
// fit `capacity` (`header` then holds them all the same).
void TraceFile_ReadHeader(TraceFileInput& in, TRACE_FILE_HEADER& header, std::uint32_t capacity);
// The header's data count of rows into sample 0 on of the record's arrays, by
// the header's counts. The record must hold the rows (capacity and arrays).
void TraceFile_ReadRows(TraceFileInput& in, const TRACE_FILE_HEADER& header, STrgTrace_Data& record);
// The samples ReadRows writes into each of the six arrays: the header's data
// count for the arrays it has slots for, 0 for the others.
void TraceFile_HeldSamples(const TRACE_FILE_HEADER& header, std::uint32_t (&held)[kTrgChannels]);
// `count` bank words into a buffer of `capacity` flags.
void TraceFile_ReadBankWords(TraceFileInput& in, std::uint32_t count, std::uint16_t* bank, std::uint32_t capacity);
// The comment; empty when the file ends before its length or inside its text
// (which is not an error), so a length the file does not hold is never
// allocated. It is the file's last part.
std::string TraceFile_ReadComment(TraceFileInput& in);

// ---- Writing ------------------------------------------------------------------------------------
void TraceFile_WriteHeader(fw::CArchive& ar, const TRACE_FILE_HEADER& header);
// `count` rows from sample `first` on, by the counts of `config`; a sample the
// record does not hold is written as 0.
void TraceFile_WriteRows(fw::CArchive& ar, const TRACE_CHANNEL_CONFIG& config, const STrgTrace_Data& record,
                         std::uint32_t first, std::uint32_t count);
void TraceFile_WriteBankWords(fw::CArchive& ar, const std::uint16_t* bank, std::uint32_t capacity, std::uint32_t first,
                              std::uint32_t count);
void TraceFile_WriteComment(fw::CArchive& ar, const std::string& comment);
