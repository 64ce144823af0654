#pragma once

namespace korva::win32 {

// COM for the GUI thread, apartment-threaded, for the lifetime of the object.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialized = false;
};

} // namespace korva::win32
