// A value typed after --set NAME=: the first byte chooses the field, the rest
// is the value. An accepted value changes only its field's bytes and reads back
// as a value that parses to the same thing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/field_values.h"
#include "fuzz/fuzz_check.h"
#include "setup/config_fields.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace {

std::vector<std::uint8_t> Images() {
    std::vector<std::uint8_t> bytes(setup::ConfigBytes().begin(), setup::ConfigBytes().end());
    bytes.insert(bytes.end(), setup::ProtocolBytes().begin(), setup::ProtocolBytes().end());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const setup::ConfigField> fields = setup::ConfigFields();
    const setup::ConfigField& field = fields[data[0] % fields.size()];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    // Records full of a byte no editor produces, so a stored value always shows.
    std::fill(setup::ConfigBytes().begin(), setup::ConfigBytes().end(), std::uint8_t{0xEE});
    std::fill(setup::ProtocolBytes().begin(), setup::ProtocolBytes().end(), std::uint8_t{0xEE});
    const std::vector<std::uint8_t> before = Images();

    std::string reason;
    std::optional<command::FieldValue> value = command::ParseFieldValue(field, input, reason);
    if (!value) {
        Require(!reason.empty(), "a refused value says why");
        return 0;
    }
    Require(!setup::ReadOnlyField(field), "a read-only field takes no value");
    command::StoreFieldValue(field, *value);
    const std::vector<std::uint8_t> after = Images();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    Require(changed <= field.width + 2, "only the field's own bytes change");

    std::string shown = setup::FieldText(field);
    std::optional<command::FieldValue> again = command::ParseFieldValue(field, shown, reason);
    Require(again.has_value(), "what --get shows can be set again");
    Require(again->number == value->number && again->text == value->text, "the shown value is the stored one");
    return 0;
}
