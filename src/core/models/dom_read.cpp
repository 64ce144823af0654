#include "models/dom_read.h"

#include "errors.h"
#include "models/json_dom.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korva {

namespace {

using Type = simdjson::dom::element_type;

double numOf(simdjson::dom::element value) {
    switch (value.type()) {
    case Type::INT64:
        return double(value.get_int64().value_unsafe());
    case Type::UINT64:
        return double(value.get_uint64().value_unsafe());
    default:
        return value.get_double().value_unsafe();
    }
}

QString textOf(simdjson::dom::element value) {
    const std::string_view text = value.get_string().value_unsafe();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Short texts that recur from record to record (a manufacturer, a status, a medium, a time) are kept
// for the life of the process, in a table of bounded size, and handed out without a count, as
// literals are: copying and destroying them costs nothing. A text enters on its first repeat.
class RecurringTexts {
public:
    static constexpr qsizetype kLongest = 32;

    static RecurringTexts& instance() {
        static auto* const texts = new RecurringTexts; // never freed: its texts may outlive any static
        return *texts;
    }

    // The kept copy of `text`, or a null view once the table is full.
    QStringView keep(QStringView text) {
        const std::lock_guard lock(m_mutex);
        const std::u16string_view wanted(text.utf16(), std::size_t(text.size()));
        if (const auto found = m_texts.find(wanted); found != m_texts.end())
            return QStringView(found->data(), qsizetype(found->size()));
        const qsizetype need = text.size() + 1;
        if (m_free < need) {
            if (m_chunks.size() >= kChunks)
                return {};
            m_chunks.push_back(std::make_unique<char16_t[]>(kChunkSize));
            m_next = m_chunks.back().get();
            m_free = kChunkSize;
        }
        char16_t* const copy = m_next;
        std::copy(wanted.begin(), wanted.end(), copy);
        copy[text.size()] = u'\0';
        m_next += need;
        m_free -= need;
        m_texts.insert(std::u16string_view(copy, wanted.size()));
        return QStringView(copy, text.size());
    }

private:
    static constexpr qsizetype kChunkSize = 8 * 1024; // characters
    static constexpr std::size_t kChunks = 8;         // at most 128 KB for the process

    std::mutex m_mutex;
    std::unordered_set<std::u16string_view> m_texts;
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    char16_t* m_next = nullptr;
    qsizetype m_free = 0;
};

// The texts a list's decoding makes are seen by no other thread before the list is returned, so
// their counts move without atomic operations there (a locked increment and decrement per text cost
// more than the rest of its decoding). share() gives another reference to such a text, drop()
// gives one back.
QString share(const QString& text) {
    const QString::DataPointer& data = text.data_ptr();
    if (data.d)
        data.d->ref_.storeRelaxed(data.d->ref_.loadRelaxed() + 1);
    return QString(QString::DataPointer(data.d, data.ptr, data.size));
}

void drop(QString& text) noexcept {
    QString::DataPointer& data = text.data_ptr();
    if (data.d) {
        const int count = data.d->ref_.loadRelaxed() - 1;
        if (count == 0)
            QTypedArrayData<char16_t>::deallocate(data.d);
        else
            data.d->ref_.storeRelaxed(count);
    }
    // Emptied by hand: assigning an empty pointer would release the count a second time, atomically.
    data.d = nullptr;
    data.ptr = nullptr;
    data.size = 0;
}

} // namespace

DomRead::DomRead(simdjson::dom::element element, const char* record, Hints* hints)
    : m_hints(hints)
    , m_record(record) {
    simdjson::dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        JsonRead::failRecord(m_record, QStringLiteral("esperado objeto"));
    for (const simdjson::dom::key_value_pair field : object) {
        const std::uint64_t bit = keyBit(field.key.data(), field.key.size());
        if ((m_keyBits & bit) && !m_repeatedKey) {
            for (const Field& earlier : m_fields) {
                if (sameBytes(earlier.key, field.key)) {
                    m_repeatedKey = true;
                    break;
                }
            }
        }
        m_keyBits |= bit;
        m_fields.append(Field{field.key, field.value});
    }
}

const simdjson::dom::element* DomRead::findSlow(const Key& key, unsigned lookup) const {
    const std::string_view wanted = key.view();
    const qsizetype count = m_fields.size();
    qsizetype at = -1;
    if (m_repeatedKey) {
        // The last of the repeated keys counts.
        for (qsizetype i = count - 1; i >= 0; --i) {
            if (sameBytes(m_fields[i].key, wanted)) {
                at = i;
                break;
            }
        }
    } else {
        for (qsizetype i = 0; i < count; ++i) {
            if (sameBytes(m_fields[i].key, wanted)) {
                at = i;
                break;
            }
        }
        if (m_hints && lookup < Hints::kLookups && at >= 0 && at <= 0xFF)
            m_hints->at[lookup] = std::uint8_t(at);
    }
    return at < 0 ? nullptr : present(at);
}

QString DomRead::text(simdjson::dom::element value) const {
    const unsigned lookup = m_lookups - 1; // the lookup that found `value`
    if (!m_hints || lookup >= Hints::kLookups)
        return textOf(value);
    const std::string_view bytes = value.get_string().value_unsafe();
    Hints::Recent& recent = m_hints->recent[lookup];
    // A null data() marks an entry never filled (an empty text has data).
    for (std::size_t i = 0; i < 2; ++i) {
        if (recent.bytes[i].data() != nullptr && sameBytes(recent.bytes[i], bytes)) {
            QString& cached = recent.texts[i];
            if (cached.data_ptr().d && cached.size() <= RecurringTexts::kLongest && !cached.isEmpty()) {
                const QStringView kept = RecurringTexts::instance().keep(cached);
                if (!kept.isNull()) {
                    drop(cached);
                    cached = QString::fromRawData(reinterpret_cast<const QChar*>(kept.utf16()), kept.size());
                }
            }
            return share(cached);
        }
    }
    const std::size_t slot = recent.older;
    recent.older = std::uint8_t(1 - slot);
    recent.bytes[slot] = bytes;
    drop(recent.texts[slot]); // most often still held by an earlier record
    recent.texts[slot] = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return share(recent.texts[slot]);
}

void DomRead::failTake(const Key& key, Kind kind, bool absent) const {
    if (absent)
        JsonRead::failField(m_record, key.text, QStringLiteral("campo obrigatório ausente"));
    JsonRead::failField(m_record, key.text, QStringLiteral("esperado ") + JsonRead::kindName(kind));
}

double DomRead::requiredNum(const Key& key) const {
    return numOf(*take(key, Kind::Num, true));
}

std::optional<double> DomRead::optionalNum(const Key& key) const {
    if (const auto* v = take(key, Kind::Num, false))
        return numOf(*v);
    return std::nullopt;
}

nlohmann::json DomRead::requiredList(const Key& key) const {
    return toJson(*take(key, Kind::List, true));
}

std::optional<nlohmann::json> DomRead::optionalList(const Key& key) const {
    if (const auto* v = take(key, Kind::List, false))
        return toJson(*v);
    return std::nullopt;
}

nlohmann::json DomRead::listOr(const Key& key) const {
    if (const auto* v = take(key, Kind::List, false))
        return toJson(*v);
    return nlohmann::json::array();
}

QStringList DomRead::textsOr(const Key& key) const {
    QStringList texts;
    if (const auto* v = take(key, Kind::List, false)) {
        const simdjson::dom::array items = v->get_array().value_unsafe();
        for (const simdjson::dom::element element : items) {
            if (element.type() == Type::STRING)
                texts.append(textOf(element));
            else
                texts.append(QString::fromStdString(toJson(element).dump()));
        }
    }
    return texts;
}

nlohmann::json DomRead::requiredObject(const Key& key) const {
    return toJson(*take(key, Kind::Object, true));
}

std::optional<nlohmann::json> DomRead::optionalObject(const Key& key) const {
    if (const auto* v = take(key, Kind::Object, false))
        return toJson(*v);
    return std::nullopt;
}

} // namespace korva
