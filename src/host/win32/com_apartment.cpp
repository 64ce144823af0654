#ifdef _WIN32
#include "com_apartment.h"

#include <windows.h>

#include <objbase.h>

namespace korva::win32 {

ComApartment::ComApartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE: already initialised on this thread, which still needs its matching uninitialise.
    m_initialized = SUCCEEDED(result);
}

ComApartment::~ComApartment() {
    if (m_initialized)
        CoUninitialize();
}

} // namespace korva::win32
#endif
