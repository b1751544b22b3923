/*
 * Gives files over C streams, the same interface over a byte vector, and an archive that packs
 * values into bytes on top of either. An archive works in one direction, set by its mode: the <<
 * operators end in Write and the >> operators in ReadExact, so the wrong direction throws. Numbers
 * are taken apart and rebuilt by shifts, which keeps the stored byte order independent of the
 * processor. The archive borrows its file and neither closes nor deletes it, so the file must
 * outlive its use.
 */
#include "platform/fw/archive.h"

#include <cstring>

#include "platform/win/paths.h"

namespace fw {

CFile::CFile(const char* path, UINT flags) {
  CFileException e(CFileException::none, path ? path : "");
  if (!Open(path, flags, &e)) throw e;
}

// In a destructor the call reaches CFile's own Close, not a derived class's override.
CFile::~CFile() { Close(); }

bool CFile::Open(const char* path, UINT flags, CFileException* error) {
  Close();
  path_ = path ? path : "";
  // The low two bits hold the access; other flags are tested one by one. modeWrite alone gives
  // "rb+", which keeps the contents and fails on a missing file; with modeCreate it gives "wb",
  // which empties the file. Adding modeNoTruncate gives "ab+", which creates a missing file and
  // keeps an existing one.
  const UINT access = flags & 3;
  const char* mode = "rb";
  if (access == modeWrite || access == modeReadWrite) {
    if (flags & modeCreate) mode = (flags & modeNoTruncate) ? "ab+" : (access == modeWrite ? "wb" : "wb+");
    else mode = "rb+";
  }
  file_ = win::OpenFile(path_, mode);
  if (file_ && (flags & modeCreate) && (flags & modeNoTruncate)) std::fseek(file_, 0, SEEK_SET);
  if (file_ && (flags & osNoBuffer)) std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!file_) {
    if (error) {
      // The cause is inferred from whether the path exists, so a file that is there but can't be
      // opened counts as accessDenied whatever the reason.
      error->m_cause = win::FileExists(path_) ? CFileException::accessDenied : CFileException::fileNotFound;
      error->m_strFileName = path_;
    }
    return false;
  }
  return true;
}

void CFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (!file_) throw CFileException(CFileException::invalidFile, path_);
  // A short count is returned without an exception; callers that need every byte compare it, as
  // CArchive::ReadExact does.
  return static_cast<UINT>(std::fread(buffer, 1, count, file_));
}

void CFile::Write(const void* buffer, UINT count) {
  if (!file_) throw CFileException(CFileException::invalidFile, path_);
  if (std::fwrite(buffer, 1, count, file_) != count) throw CFileException(CFileException::diskFull, path_);
}

std::uint64_t CFile::GetLength() const {
  if (!file_) return 0;
  // The length is found by moving to the end, so the position is noted first and put back
  // afterwards.
  const long pos = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long len = std::ftell(file_);
  std::fseek(file_, pos, SEEK_SET);
  return len < 0 ? 0 : static_cast<std::uint64_t>(len);
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
  if (!file_) throw CFileException(CFileException::invalidFile, path_);
  // A value other than begin or current counts from the end.
  const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  if (std::fseek(file_, static_cast<long>(offset), whence) != 0) throw CFileException(CFileException::badSeek, path_);
  return GetPosition();
}

std::uint64_t CFile::GetPosition() const {
  if (!file_) return 0;
  const long p = std::ftell(file_);
  return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

void CFile::Flush() {
  if (file_) std::fflush(file_);
}

std::optional<std::filesystem::file_time_type> CFile::GetLastWriteTime() const {
  return file_ ? win::LastWriteTime(file_) : win::LastWriteTime(path_);
}

std::string CFile::GetFileName() const { return std::string(win::PathFileName(path_)); }

std::string CFile::GetFileTitle() const {
  std::string n = GetFileName();
  // Cuts at the last dot: "a.b.txt" gives "a.b", and ".ini" gives an empty title.
  const auto dot = n.rfind('.');
  return dot == std::string::npos ? n : n.substr(0, dot);
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Seek may leave pos_ past the end; the inner min then makes the remainder 0 instead of letting
  // the unsigned subtraction wrap. With 10 bytes at position 8, a request for 5 gets 2.
  const std::size_t n = std::min<std::size_t>(count, data_.size() - std::min(pos_, data_.size()));
  if (n) std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  // Writing past the end fills the gap with zeros: 4 bytes, position 6 and count 2 give a size of
  // 8 with bytes 4 and 5 zero. The copy must follow the resize, which may move the data.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
}

std::uint64_t CMemFile::Seek(std::int64_t offset, UINT from) {
  const std::int64_t base = from == begin ? 0 : from == current ? static_cast<std::int64_t>(pos_) : static_cast<std::int64_t>(data_.size());
  const std::int64_t p = base + offset;
  // Only a position before the start is refused; one past the end is kept for Read and Write to
  // deal with.
  if (p < 0) throw CFileException(CFileException::badSeek, path_);
  pos_ = static_cast<std::size_t>(p);
  return pos_;
}

CArchive::CArchive(CFile* file, UINT mode) : file_(file), mode_(mode) {}
CArchive::~CArchive() = default;

UINT CArchive::Read(void* buffer, UINT count) {
  if (IsStoring()) throw CArchiveException(CArchiveException::writeOnly, file_ ? file_->GetFilePath() : "");
  return file_->Read(buffer, count);
}

void CArchive::Write(const void* buffer, UINT count) {
  if (IsLoading()) throw CArchiveException(CArchiveException::readOnly, file_ ? file_->GetFilePath() : "");
  file_->Write(buffer, count);
}

void CArchive::ReadExact(void* buffer, UINT count) {
  // The bytes that did arrive are already consumed when this throws, so the position isn't
  // restored.
  if (Read(buffer, count) != count) throw CArchiveException(CArchiveException::endOfFile, file_->GetFilePath());
}

CArchive& CArchive::PutLE(std::uint64_t v, int bytes) {
  BYTE b[8];
  // 0x1234 in 2 bytes is written as 34 12. bytes must not exceed 8, the size of b.
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
  Write(b, static_cast<UINT>(bytes));
  return *this;
}

std::uint64_t CArchive::GetLE(int bytes) {
  BYTE b[8] = {};
  ReadExact(b, static_cast<UINT>(bytes));
  std::uint64_t v = 0;
  // There is no sign extension here: a 16-bit -2 is read as 0xFFFE, and the operator's cast to the
  // signed type restores it.
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return v;
}

CArchive& CArchive::operator<<(float v) {
  std::uint32_t u;
  // Copies the bit pattern without converting the number: 1.0f is 0x3F800000 and is stored as 00
  // 00 80 3F.
  std::memcpy(&u, &v, 4);
  return PutLE(u, 4);
}
CArchive& CArchive::operator<<(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  return PutLE(u, 8);
}
CArchive& CArchive::operator>>(float& v) {
  const auto u = static_cast<std::uint32_t>(GetLE(4));
  std::memcpy(&v, &u, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& v) {
  const std::uint64_t u = GetLE(8);
  std::memcpy(&v, &u, 8);
  return *this;
}

CArchive& CArchive::operator<<(const std::string& v) {
  const std::size_t n = v.size();
  // Length 254 is stored as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The word form
  // stops below 0xFFFE because the reader takes that word as the mark of a wide text.
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<std::uint32_t>(n);
  }
  Write(v.data(), static_cast<UINT>(n));
  return *this;
}

CArchive& CArchive::operator>>(std::string& v) {
  BYTE b = 0;
  *this >> b;
  std::uint64_t n = b;
  if (b == 0xFF) {
    WORD w = 0;
    *this >> w;
    n = w;
    if (w == 0xFFFE) throw CArchiveException(CArchiveException::badSchema, file_->GetFilePath());  // a wide text
    if (w == 0xFFFF) {
      std::uint32_t d = 0;
      *this >> d;
      n = d;
    }
  }
  // The length comes from the file: never more than the file still holds.
  const std::uint64_t left = file_->GetLength() - std::min(file_->GetLength(), file_->GetPosition());
  // Tested before the resize, so a damaged length ends in an exception and not in a huge
  // allocation. The min above makes left 0 when the position is past the end.
  if (n > left) throw CArchiveException(CArchiveException::endOfFile, file_->GetFilePath());
  v.resize(static_cast<std::size_t>(n));
  if (n) ReadExact(v.data(), static_cast<UINT>(n));
  return *this;
}

bool CArchive::ReadString(std::string& line) {
  line.clear();
  char c;
  bool any = false;
  // An empty line returns true with an empty text, and a last line without a line break still
  // counts; false means that not one byte was read.
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    line += c;
  }
  // Drops a single '\r' at the end of the line; one in the middle stays in the text.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void CArchive::WriteString(const char* text) {
  // Neither a line break nor the closing zero is written, so a caller who wants lines puts "\n" in
  // the text.
  if (text) Write(text, static_cast<UINT>(std::strlen(text)));
}

}  // namespace fw
