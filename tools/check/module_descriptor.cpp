#include "tools/check/module_descriptor.h"

#include <cstdint>
#include <vector>

namespace {

// ---- class files -------------------------------------------------------------

class ClassInput {
public:
    explicit ClassInput(const std::string& bytes) : bytes_(bytes) {}
    std::uint32_t u(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            if (at_ >= bytes_.size()) return failed = true, 0;
            value = value << 8 | static_cast<unsigned char>(bytes_[at_++]);
        }
        return value;
    }
    void skip(std::size_t count) {
        if (count > bytes_.size() - at_) failed = true;
        at_ = failed ? bytes_.size() : at_ + count;
    }
    std::string text(std::size_t count) {
        if (count > bytes_.size() - at_) return failed = true, std::string();
        std::string out = bytes_.substr(at_, count);
        at_ += count;
        return out;
    }
    bool failed = false;

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

struct Constant {
    std::uint8_t tag = 0;
    std::uint16_t index = 0;  // Class, Module: the name's Utf8
    std::string text;         // Utf8
};

// The Utf8 text that the Class or Module constant `index` names.
std::string nameOf(const std::vector<Constant>& pool, std::uint32_t index) {
    if (index == 0 || index >= pool.size() || pool[index].index >= pool.size()) return std::string();
    return pool[pool[index].index].tag == 1 ? pool[pool[index].index].text : std::string();
}

}  // namespace
bool readModuleDescriptor(const std::string& classFile, ModuleDescriptor& out) {
    out = ModuleDescriptor();
    ClassInput input(classFile);
    if (input.u(4) != 0xCAFEBABE) return false;
    input.skip(4);  // the class file version
    const std::uint32_t count = input.u(2);
    std::vector<Constant> pool(count);
    for (std::uint32_t i = 1; i < count && !input.failed; ++i) {
        Constant& c = pool[i];
        c.tag = static_cast<std::uint8_t>(input.u(1));
        switch (c.tag) {
            case 1:
                c.text = input.text(input.u(2));
                break;
            case 7:
            case 19:
                c.index = static_cast<std::uint16_t>(input.u(2));
                break;
            case 8:
            case 16:
            case 20:
                input.skip(2);
                break;
            case 15:
                input.skip(3);
                break;
            case 3:
            case 4:
            case 9:
            case 10:
            case 11:
            case 12:
            case 17:
            case 18:
                input.skip(4);
                break;
            case 5:
            case 6:
                input.skip(8);
                ++i;  // a long or double takes two entries
                break;
            default:
                return false;
        }
    }
    input.skip(6);  // access flags, this class, super class
    input.skip(2 * input.u(2));
    // Fields and methods (a module-info has none), then the class's attributes.
    for (int members = 0; members < 2 && !input.failed; ++members) {
        for (std::uint32_t n = input.u(2); n > 0 && !input.failed; --n) {
            input.skip(6);
            for (std::uint32_t a = input.u(2); a > 0 && !input.failed; --a) {
                input.skip(2);
                input.skip(input.u(4));
            }
        }
    }
    for (std::uint32_t a = input.u(2); a > 0 && !input.failed; --a) {
        const std::uint32_t nameIndex = input.u(2);
        const std::uint32_t length = input.u(4);
        const std::string name = nameIndex < pool.size() && pool[nameIndex].tag == 1 ? pool[nameIndex].text : "";
        if (name == "Module" || name == "ModuleMainClass") {
            std::string value = nameOf(pool, input.u(2));
            input.skip(length - 2);
            if (name == "Module") {
                out.name = value;
            } else {
                for (char& ch : value)
                    if (ch == '/') ch = '.';
                out.mainClass = value;
            }
        } else {
            input.skip(length);
        }
    }
    return !input.failed && !out.name.empty();
}
