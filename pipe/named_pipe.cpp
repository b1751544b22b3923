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
