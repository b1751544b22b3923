#pragma once
// Files and the byte archive documents serialise through: little-endian,
// byte-packed values; a read past the end raises the end-of-file archive
// exception, so that a short file fails to open instead of giving garbage.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fw/object.h"
#include "platform/fw/types.h"

namespace fw {

class CDocument;

class CFileException : public std::runtime_error {
 public:
  enum Cause { none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
               removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull,
               endOfFile };
  CFileException(int cause, std::string file)
      : std::runtime_error("file error " + std::to_string(cause) + ": " + file), m_cause(cause), m_strFileName(std::move(file)) {}
  int m_cause;
  std::string m_strFileName;
};

class CArchiveException : public std::runtime_error {
 public:
  enum Cause { none = 0, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  CArchiveException(int cause, std::string file)
      : std::runtime_error("archive error " + std::to_string(cause) + ": " + file), m_cause(cause), m_strFileName(std::move(file)) {}
  int m_cause;
  std::string m_strFileName;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002, shareCompat = 0x0000, shareExclusive = 0x0010,
    shareDenyWrite = 0x0020, shareDenyRead = 0x0030, shareDenyNone = 0x0040, modeNoInherit = 0x0080,
    modeCreate = 0x1000, modeNoTruncate = 0x2000, typeText = 0x4000, typeBinary = 0x8000,
    // No buffer between the file and its reader: each Read is one request to
    // the system, for a reader that reads in large blocks of its own.
    osNoBuffer = 0x10000
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens or throws CFileException.
  CFile(const char* path, UINT flags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual bool Open(const char* path, UINT flags, CFileException* error = nullptr);
  virtual void Close();
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);  // throws CFileException when the disk refuses
  virtual std::uint64_t GetLength() const;
  virtual std::uint64_t Seek(std::int64_t offset, UINT from);
  virtual std::uint64_t GetPosition() const;
  virtual void Flush();
  void SeekToBegin() { Seek(0, begin); }
  std::uint64_t SeekToEnd() { return Seek(0, end); }
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& GetFilePath() const { return path_; }
  // The last modification time: of the open file itself, else of the file at its path.
  std::optional<std::filesystem::file_time_type> GetLastWriteTime() const;
  std::string GetFileName() const;
  std::string GetFileTitle() const;

 protected:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// A file in memory (tests, clipboard data).
class CMemFile : public CFile {
 public:
  CMemFile() = default;
  explicit CMemFile(std::vector<BYTE> data) : data_(std::move(data)) {}
  bool Open(const char*, UINT, CFileException* = nullptr) override { return true; }
  void Close() override {}
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  std::uint64_t GetLength() const override { return data_.size(); }
  std::uint64_t Seek(std::int64_t offset, UINT from) override;
  std::uint64_t GetPosition() const override { return pos_; }
  void Flush() override {}
  const std::vector<BYTE>& Data() const { return data_; }
  void SetFilePath(const std::string& p) { path_ = p; }

 private:
  std::vector<BYTE> data_;
  std::size_t pos_ = 0;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  CArchive(CFile* file, UINT mode);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return (mode_ & load) != 0; }
  bool IsStoring() const { return !IsLoading(); }
  CFile* GetFile() const { return file_; }
  void Close() {}
  void Flush() { if (file_) file_->Flush(); }
  // Reads up to `count` bytes; fewer at the end of the file (no exception).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Reads exactly `count` bytes or throws the end-of-file archive exception.
  void ReadExact(void* buffer, UINT count);

  CArchive& operator<<(BYTE v) { return Put(&v, 1); }
  CArchive& operator<<(char v) { return Put(&v, 1); }
  CArchive& operator<<(bool v) { const std::int32_t b = v ? 1 : 0; return *this << b; }
  CArchive& operator<<(std::int16_t v) { return PutLE(static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)), 2); }
  CArchive& operator<<(WORD v) { return PutLE(v, 2); }
  CArchive& operator<<(std::int32_t v) { return PutLE(static_cast<std::uint32_t>(v), 4); }
  CArchive& operator<<(std::uint32_t v) { return PutLE(v, 4); }
  CArchive& operator<<(std::int64_t v) { return PutLE(static_cast<std::uint64_t>(v), 8); }
  CArchive& operator<<(std::uint64_t v) { return PutLE(v, 8); }
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  // Texts with the framework's length prefix (byte, or 0xFF + word, or 0xFFFF + double word).
  CArchive& operator<<(const std::string& v);

  CArchive& operator>>(BYTE& v) { ReadExact(&v, 1); return *this; }
  CArchive& operator>>(char& v) { ReadExact(&v, 1); return *this; }
  CArchive& operator>>(bool& v) { std::int32_t b; *this >> b; v = b != 0; return *this; }
  CArchive& operator>>(std::int16_t& v) { v = static_cast<std::int16_t>(GetLE(2)); return *this; }
  CArchive& operator>>(WORD& v) { v = static_cast<WORD>(GetLE(2)); return *this; }
  CArchive& operator>>(std::int32_t& v) { v = static_cast<std::int32_t>(GetLE(4)); return *this; }
  CArchive& operator>>(std::uint32_t& v) { v = static_cast<std::uint32_t>(GetLE(4)); return *this; }
  CArchive& operator>>(std::int64_t& v) { v = static_cast<std::int64_t>(GetLE(8)); return *this; }
  CArchive& operator>>(std::uint64_t& v) { v = GetLE(8); return *this; }
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(std::string& v);

  // A text line (without its line break); false at the end of the file.
  bool ReadString(std::string& line);
  void WriteString(const char* text);

  CDocument* m_pDocument = nullptr;

 private:
  CArchive& Put(const void* p, UINT n) { Write(p, n); return *this; }
  CArchive& PutLE(std::uint64_t v, int bytes);
  std::uint64_t GetLE(int bytes);
  CFile* file_;
  UINT mode_;
};

}  // namespace fw
