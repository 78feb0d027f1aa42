// The automation framework stand-in. Each concern of the framework lives in a
// file of its own beside this one; this file only gives the library a
// translation unit of its own.
namespace pavo {
int library_version() { return 1; }
}
