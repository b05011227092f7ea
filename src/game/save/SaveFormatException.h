#pragma once
// The errors the save serializer raises. Every one derives from SaveException, so a caller that
// falls back to defaults on any save failure catches that one type.
#include <stdexcept>
#include <string>

namespace longhaul {

class SaveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Malformed save data: a bad entry marker or header byte, a negative length, a count or length
// that does not fit in the bytes left, a value that runs past the end of its entry.
class SaveFormatException : public SaveException {
public:
    using SaveException::SaveException;
};

// An entry that only a typed read can take: a one-dimensional array stored with its element type
// holds a plain count, which an untyped read cannot tell from a rank. The data is sound.
class SaveUntypedArrayException : public SaveFormatException {
public:
    using SaveFormatException::SaveFormatException;
};

// A typed read of a tag that the stream does not hold.
class SaveTagNotFoundException : public SaveException {
public:
    using SaveException::SaveException;
};

// A target that cannot be opened, read or written (a missing file, a failed commit).
class SaveIOException : public SaveException {
public:
    using SaveException::SaveException;
};

// A wait for a target that did not end in time (a cloud document still downloading); nothing was
// written.
class SaveTimeoutException : public SaveIOException {
public:
    using SaveIOException::SaveIOException;
};

// Enciphering or deciphering failed: no password configured for writing, an empty password for
// the XOR cipher, or cipher bytes that do not decipher (wrong password or damaged data).
// Messages never contain a password or key.
class SaveCipherException : public SaveException {
public:
    using SaveException::SaveException;
};

}  // namespace longhaul
