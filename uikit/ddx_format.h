#pragma once
// Data exchange of a real number in a given printf format (the pattern edits
// of the fine-tuning view; the object monitor's values may take it too):
// loading prints the value with the format, saving scans the text with "%lf"
// and, when that gives no number, shows the framework's real-number prompt and
// fails the exchange, so the variable keeps its value.
//
// User-interface thread only (inside DoDataExchange).
namespace fw {
class CDataExchange;
}

// The longest text read from or written to the control.
inline constexpr int kUieTextFormatChars = 400;

void DDX_TextFormat(fw::CDataExchange* dx, int id, double& value, const char* format);
// The same for a float (digits 6) or a double (digits 15); `value` is the
// variable's address, `number` its current value (loaded when not saving).
void TextFloatFormat(fw::CDataExchange* dx, int id, void* value, double number, int digits, const char* format);
