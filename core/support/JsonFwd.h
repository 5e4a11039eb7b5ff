#pragma once

// The JSON reader's and writer's types, named without their headers: a
// record's header declares its JSON functions with these, and only the files
// that define or call them include the reader and the writer.
namespace kestrelane::json {

class Cursor;
class Object;
class Value;
class Writer;

} // namespace kestrelane::json
