#ifdef _WIN32
#include "session.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace korva::win32 {

namespace {
// The SID of the user a process runs as; empty when it cannot be read.
std::vector<unsigned char> tokenUserSid(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read)
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}
} // namespace

unsigned long currentSessionId() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return 0;
    return session;
}

std::string currentUserSid() {
    std::vector<unsigned char> sid = tokenUserSid(GetCurrentProcess());
    if (sid.empty())
        return {};
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid.data(), &text))
        return {};
    std::string result(text);
    LocalFree(text);
    return result;
}

unsigned long pipePeerProcessId(void* pipe) {
    // One of the two ids is this process: on the client end the server's is the peer, on the
    // server end the client's.
    ULONG server = 0;
    ULONG client = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server) || !GetNamedPipeClientProcessId(pipe, &client))
        return 0;
    return server == GetCurrentProcessId() ? client : server;
}

bool processIsSameUser(unsigned long processId) {
    if (processId == 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    const std::vector<unsigned char> theirs = tokenUserSid(process);
    CloseHandle(process);
    // Equal SIDs are equal byte for byte (what EqualSid compares).
    const std::vector<unsigned char> ours = tokenUserSid(GetCurrentProcess());
    return !ours.empty() && theirs == ours;
}

void allowForeground(unsigned long processId) {
    if (processId != 0)
        AllowSetForegroundWindow(processId);
}

} // namespace korva::win32
#endif
