#include "sqlhelpers/frmFonkDB.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include "platform/data/TADOQuery.h"

namespace {

// The application's computed fields, each with the comma that follows it in a
// list. Order matters: each is removed from what the ones before left.
// "TBakiyeDurumTXT," and "HSB_GrupAdi," stand twice, as in the application.
constexpr std::array<const char16_t*, 74> kComputedFields = {
    u"HSB_CariUnvan,",
    u"HSB_Miktar,",
    u"HSB_Borc,",
    u"HSB_Alacak,",
    u"HSB_TopBorc,",
    u"HSB_TopAlacak,",
    u"HSB_TopMiktar,",
    u"HSB_BuAyTahakkuk,",
    u"TBakiyeDurumTXT,",
    u"TTBuAyAdi,",
    u"ttBuAyToplamTaahhut,",
    u"HSB_GGOdenenTutar,",
    u"HSB_Bakiye,",
    u"HSB_GrupAdi,",
    u"HSB_GrupAdi,",
    u"HSB_AnaCariUnvan,",
    u"TTLimitDurumTXT,",
    u"TTKategoriTreeTXT,",
    u"TTKategoriAdiTXT,",
    u"TTBorc,",
    u"TTAlacak,",
    u"TTBakiye,",
    u"HSBBakiyeFark,",
    u"TBorcBakiyesi,",
    u"TAlacakBakiyesi,",
    u"TBakiyeDurumTXT,",
    u"HSB_KalanOdeme,",
    u"HSB_IslemTuru,",
    u"TTSenetBorc,",
    u"TTSenetAlacak,",
    u"TTSenetOdenenBorc,",
    u"TTSenetOdenenAlacak,",
    u"TTCekBorc,",
    u"TTCekAlacak,",
    u"TTCekOdenenBorc,",
    u"TTCekOdenenAlacak,",
    u"HSB_OncekiBakiye,",
    u"HSB_SonrakiBakiye,",
    u"HSB_BitisTarihBakiye,",
    u"TT_BorcCikan,",
    u"TT_AlacakGiren,",
    u"TT_KalanTutar,",
    u"HSB_CHUnvan,",
    u"HSB_KasaBankaAdi,",
    u"TTIslemTuruTXT,",
    u"HSB_StokAdi,",
    u"HSB_Unvan,",
    u"HSB_CiroCariUnvan,",
    u"HSB_DepoAdi,",
    u"HSB_OdenenTutar,",
    u"HSBKalanOdeme,",
    u"HSB_GirStokMik,",
    u"HSB_CikStokMik,",
    u"HSB_MikGirenStok,",
    u"HSB_MikCikanStok,",
    u"HSB_MikKalanStok,",
    u"HSB_TutarGirenStok,",
    u"HSB_TutarCikanStok,",
    u"HSB_TutarKalanStok,",
    u"HSB_KDVTutarSatis,",
    u"HSB_KDVTutarAlis,",
    u"HSB_IskAlisTutar,",
    u"HSB_IskSatisTutar,",
    u"HSB_KDVSizGirenStokTutar,",
    u"HSB_KDVSizCikanStokTutar,",
    u"HSB_SatisKari,",
    u"HSB_KalanStokSatisTutari,",
    u"HSB_KalanStokAlisTutari,",
    u"HSB_OrtBirimFiyatGirenKDVDahil,",
    u"HSB_OrtBirimFiyatCikanKDVDahil,",
    u"HSB_OrtBirimFiyatGirenKDVHaric,",
    u"HSB_OrtBirimFiyatCikanKDVHaric,",
    u"HSB_SiparisGirenMik,",
    u"HSB_SiparisCikanMik,",
};

constexpr size_t kComputedCount = kComputedFields.size();

// One code unit folded as a case-insensitive comparison folds it.
inline char16_t fold(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128) return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    return c.toCaseFolded().unicode();
}

// The computed fields folded, and grouped by their first two characters so a
// scan compares only the entries that can start at a position.
struct ComputedIndex {
    std::array<QString, kComputedCount> folded;
    struct Group {
        char16_t first = 0, second = 0;
        std::vector<size_t> entries;
    };
    std::vector<Group> groups;

    ComputedIndex() {
        for (size_t i = 0; i < kComputedCount; ++i) {
            QString& f = folded[i];
            for (const QChar c : QString::fromUtf16(kComputedFields[i])) f += QChar(fold(c));
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                return g.first == f[0].unicode() && g.second == f[1].unicode();
            });
            if (g == groups.end()) g = groups.insert(groups.end(), Group{f[0].unicode(), f[1].unicode(), {}});
            g->entries.push_back(i);
        }
    }
};

const ComputedIndex& computedIndex() {
    static const ComputedIndex index;
    return index;
}

bool matchesAt(QStringView text, qsizetype at, QStringView foldedNeedle) {
    if (at + foldedNeedle.size() > text.size()) return false;
    for (qsizetype k = 0; k < foldedNeedle.size(); ++k)
        if (fold(text[at + k]) != foldedNeedle[k].unicode()) return false;
    return true;
}

// Which computed fields occur in text, found in one pass.
std::bitset<kComputedCount> computedPresent(QStringView text) {
    const ComputedIndex& index = computedIndex();
    std::bitset<kComputedCount> present;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t c0 = fold(text[i]);
        if (c0 != u'h' && c0 != u't') continue;  // every entry starts with one of these
        const char16_t c1 = fold(text[i + 1]);
        for (const auto& group : index.groups) {
            if (group.first != c0 || group.second != c1) continue;
            for (const size_t e : group.entries)
                if (!present[e] && matchesAt(text, i, index.folded[e])) present[e] = true;
        }
    }
    return present;
}

// Removes every occurrence of a folded needle from text, comparing folded
// text: occurrences are found left to right without overlap in the text as
// it stands, and text joined by a removal is not searched again. Answers
// whether anything was removed.
bool removeAll(QString& text, QStringView needle) {
    QString kept;
    qsizetype from = 0;
    bool removed = false;
    for (qsizetype at = 0; at + needle.size() <= text.size();) {
        if (!matchesAt(text, at, needle)) {
            ++at;
            continue;
        }
        if (!removed) kept.reserve(text.size());
        kept.append(QStringView(text).mid(from, at - from));
        removed = true;
        at += needle.size();
        from = at;
    }
    if (!removed) return false;
    kept.append(QStringView(text).mid(from));
    text = std::move(kept);
    return true;
}

// Takes the computed fields out of a list, in the order of kComputedFields,
// each removal working on the result of the ones before.
void removeComputedFields(QString& list) {
    std::bitset<kComputedCount> present = computedPresent(list);
    for (size_t e = 0; e < kComputedCount && present.any(); ++e) {
        if (!present[e]) continue;
        present[e] = false;
        if (removeAll(list, computedIndex().folded[e])) {
            // A removal joins text; later entries are looked for again.
            const std::bitset<kComputedCount> now = computedPresent(list);
            for (size_t later = e + 1; later < kComputedCount; ++later) present[later] = now[later];
        }
    }
}

}  // namespace

QString fnkAdoFieldList(const TADOQuery& AdoName) {
    const TFields& fields = AdoName.Fields();
    const int fcount = fields.Count();

    auto skipped = [](const QString& name) { return name.startsWith(u"tt_"); };
    int lastWriter = -1;  // the last field whose name is written
    for (int i = 0; i < fcount; ++i)
        if (fields[i]->FieldKind() == fkData && !skipped(fields[i]->FieldName())) lastWriter = i;

    QString SField;
    SField.reserve(fcount * 16);
    int Atlat = 0;
    for (int i = 0; i < fcount; ++i) {
        const QString& NewFieldName = fields[i]->FieldName();
        if (skipped(NewFieldName)) continue;
        const bool stored = fields[i]->FieldKind() == fkData;
        if (stored) SField += NewFieldName;
        if (i == fcount - 1) break;
        if (stored && i < lastWriter) SField += u',';
        if (++Atlat == 7) {
            Atlat = 0;
            SField += QChar(13);
        }
    }

    removeComputedFields(SField);
    return SField;
}

QString fnkAdoFieldList(const TADOQuery* AdoName) {
    return AdoName ? fnkAdoFieldList(*AdoName) : QString();
}
