#include "pipe/named_pipe.h"

CNamedPipe::~CNamedPipe() { Close(); }

bool CNamedPipe::Create(const char* name) { return name && pipe_.Create(name); }
bool CNamedPipe::Connect() { return pipe_.Connect(); }
bool CNamedPipe::Read(void* buffer, std::size_t size, std::size_t* count) { return pipe_.ReadFull(buffer, size, count); }
bool CNamedPipe::Write(const void* data, std::size_t size) { return pipe_.Write(data, size); }
bool CNamedPipe::Flush() { return pipe_.Flush(); }
bool CNamedPipe::Disconnect() { return pipe_.Disconnect(); }
void CNamedPipe::Close() { pipe_.Close(); }
void CNamedPipe::Cancel() { pipe_.Cancel(); }

CNamedPipeClient::~CNamedPipeClient() { Close(); }

bool CNamedPipeClient::Open(const char* name) { return name && pipe_.Open(name); }
bool CNamedPipeClient::Write(const void* data, std::size_t size) { return pipe_.Write(data, size); }
bool CNamedPipeClient::Read(void* buffer, std::size_t size, std::size_t* count, int timeout_ms) {
  return pipe_.ReadFull(buffer, size, count, timeout_ms);
}
void CNamedPipeClient::Close() { pipe_.Close(); }
