// Stand-ins for the Win32 glue that portable code links against.
#include "unit/support/host_seams.h"

#include <map>

#include "base/handles.h"
#include "resources/string_texts.h"

// The channel state owns handles; on the host there is nothing to close.
void KernelHandleTraits::close(Value) noexcept {}
void MappedViewTraits::close(Value) noexcept {}

std::string loadString(unsigned id) {
    static const std::map<unsigned, std::string> table = {
        {202, TEXT_202}, {203, TEXT_203}, {204, TEXT_204}, {205, TEXT_205}, {206, TEXT_206}, {207, TEXT_207},
        {208, TEXT_208}, {209, TEXT_209}, {210, TEXT_210}, {211, TEXT_211}, {212, TEXT_212}, {213, TEXT_213},
        {214, TEXT_214}, {215, TEXT_215}, {216, TEXT_216}, {217, TEXT_217}, {218, TEXT_218}, {219, TEXT_219},
        {220, TEXT_220}, {221, TEXT_221}, {222, TEXT_222}, {223, TEXT_223}, {224, TEXT_224}, {225, TEXT_225},
        {226, TEXT_226}, {227, TEXT_227}, {228, TEXT_228}, {229, TEXT_229}, {230, TEXT_230}, {232, TEXT_232},
        {233, TEXT_233}, {234, TEXT_234}, {235, TEXT_235}, {236, TEXT_236},
        {245, TEXT_245}, {246, TEXT_246}, {247, TEXT_247},
        {250, TEXT_250}, {251, TEXT_251}, {252, TEXT_252},
    };
    auto it = table.find(id);
    return it == table.end() ? std::string() : it->second;
}
