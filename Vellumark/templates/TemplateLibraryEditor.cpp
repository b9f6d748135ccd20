/*
 * Plans an import of template folders against a library, and offers lookups and a change summary
 * over folder lists. planImport works on a copy of the base and hands it each incoming folder in
 * turn; the planner for the chosen policy edits that copy and returns the outcome to show. Because
 * the copy carries over from one folder to the next, a folder accepted earlier counts as existing
 * for the later ones. A refusal comes back as an error value, and neither input list is changed.
 */
#include "Vellumark/templates/TemplateLibraryEditor.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "platform/core/Unicode.h"

namespace vm {

namespace ImportConflictPolicies {

// fromRawValue looks policies up by these same texts, so rewording one also changes what it
// accepts.
QString rawValue(ImportConflictPolicy policy) {
    switch (policy) {
        case ImportConflictPolicy::rename:
            return QStringLiteral("중복 이름 자동 변경");
        case ImportConflictPolicy::replace:
            return QStringLiteral("기존 항목 교체");
        case ImportConflictPolicy::skip:
            return QStringLiteral("중복 항목 건너뛰기");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new policy lacks a text.
    return {};
}

std::optional<ImportConflictPolicy> fromRawValue(const QString& raw) {
    return caseWithRawValue(kAllCases, &rawValue, raw);
}

}  // namespace ImportConflictPolicies

namespace TemplateImportActions {

namespace {
// Kept in step with the enum by hand: an action left out here has a raw value that fromRawValue
// cannot find.
constexpr TemplateImportAction kAllCases[] = {TemplateImportAction::add, TemplateImportAction::rename,
                                              TemplateImportAction::replace, TemplateImportAction::skip};
}

QString rawValue(TemplateImportAction action) {
    switch (action) {
        case TemplateImportAction::add:
            return QStringLiteral("add");
        case TemplateImportAction::rename:
            return QStringLiteral("rename");
        case TemplateImportAction::replace:
            return QStringLiteral("replace");
        case TemplateImportAction::skip:
            return QStringLiteral("skip");
    }
    return {};
}

std::optional<TemplateImportAction> fromRawValue(const QString& raw) {
    return caseWithRawValue(kAllCases, &rawValue, raw);
}

}  // namespace TemplateImportActions

qsizetype TemplateImportPlan::count(TemplateImportAction action) const {
    return std::count_if(outcomes.cbegin(), outcomes.cend(),
                         [action](const TemplateImportOutcome& o) { return o.action == action; });
}

// Counts what comes in, not what a replacement removes: an add of 3, a skip of 5 and a replace
// bringing 2 give 5.
qsizetype TemplateImportPlan::appliedTemplateCount() const {
    qsizetype sum = 0;
    for (const auto& o : outcomes) {
        if (o.action != TemplateImportAction::skip)
            sum += o.incomingTemplateCount;
    }
    return sum;
}

namespace TemplateLibraryEditor {

namespace {

// Both point the person to the rename policy, which never fails on a collision.
const QString kAmbiguousFolder = QStringLiteral(
    "가져올 폴더의 이름과 ID가 서로 다른 기존 폴더를 가리킵니다. 이름 변경 방식으로 가져와 주세요.");
const QString kEntangledFolder = QStringLiteral(
    "가져올 폴더의 하위 템플릿 ID가 다른 기존 폴더와 겹칩니다. 이름 변경 방식으로 가져와 주세요.");

TemplateLibraryError invalid(const QString& message) {
    return TemplateLibraryError::invalid(message);
}

QSet<QUuid> templateIDs(const TemplateFolder& folder) {
    QSet<QUuid> ids;
    for (const auto& t : folder.templates) ids.insert(t.id);
    return ids;
}

bool hasFolderNamed(const QList<TemplateFolder>& folders, const QString& name) {
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const TemplateFolder& f) { return unicode::canonicallyEqual(f.name, name); });
}

// The values follow the field order of TemplateImportOutcome, so reordering its strings or counts
// would swap them silently. The final name starts as the original and the removed count as 0;
// planRename and planReplace overwrite them where they differ.
TemplateImportOutcome outcomeFor(const TemplateFolder& folder, TemplateImportAction action, QString reason) {
    return TemplateImportOutcome{
        folder.id, folder.name, folder.name, action, std::move(reason), folder.templates.size(), 0};
}

// Gives the folder and each of its templates new IDs even when nothing collides, so only the name
// has to be resolved against the list.
TemplateImportOutcome planRename(const TemplateFolder& incoming, QList<TemplateFolder>& proposed) {
    // Only chooses the wording of the reason below; the new IDs are made either way.
    const bool idTaken = std::any_of(proposed.cbegin(), proposed.cend(),
                                     [&](const TemplateFolder& f) { return f.id == incoming.id; });
    QStringList names;
    for (const auto& f : proposed) names.append(f.name);
    // Names added earlier in this import are taken too. With "A" in the library, incoming "A"
    // becomes "A (2)", and an incoming "A (2)" after it becomes "A (2) (2)".
    const QString finalName = uniqueName(incoming.name, names);

    TemplateFolder copy = incoming;
    copy.id = QUuid::createUuid();
    copy.name = finalName;
    for (auto& t : copy.templates) t.id = QUuid::createUuid();
    proposed.append(std::move(copy));

    // Built from the incoming folder, not the copy, so that the outcome keeps the ID read from the
    // file.
    TemplateImportOutcome outcome = outcomeFor(incoming, TemplateImportAction::add, {});
    outcome.finalName = finalName;
    if (finalName != incoming.name) {
        outcome.action = TemplateImportAction::rename;
        outcome.reason = QStringLiteral("같은 폴더 이름이 있어 ‘%1’으로 추가합니다.").arg(finalName);
    } else if (idTaken) {
        outcome.reason = QStringLiteral("기존 항목과 ID가 겹쳐 새 ID의 사본으로 추가합니다.");
    } else {
        outcome.reason = QStringLiteral("충돌 없이 새 폴더로 추가합니다.");
    }
    return outcome;
}

// Swaps the incoming folder in for the single one that shares its ID or name, or appends it when
// none does. IDs from the file are kept, which is why overlaps elsewhere must be refused.
TemplateLibraryResult<TemplateImportOutcome> planReplace(const TemplateFolder& incoming,
                                                         QList<TemplateFolder>& proposed) {
    QList<qsizetype> matches;
    for (qsizetype i = 0; i < proposed.size(); ++i) {
        if (proposed[i].id == incoming.id || unicode::canonicallyEqual(proposed[i].name, incoming.name)) {
            matches.append(i);
        }
    }
    // Say the file has ID X named "B" while the library has X named "A" and Y named "B": replacing
    // either one would leave the other still colliding.
    if (matches.size() > 1) {
        return std::unexpected(invalid(kAmbiguousFolder));
    }
    const qsizetype target = matches.isEmpty() ? -1 : matches.first();

    // Folder and template IDs go into one set, as neither may equal the other. The target is left
    // out because it goes away whole, so its templates may come back under the same IDs.
    QSet<QUuid> otherIDs;
    for (qsizetype i = 0; i < proposed.size(); ++i) {
        if (i == target)
            continue;
        otherIDs.insert(proposed[i].id);
        otherIDs.unite(templateIDs(proposed[i]));
    }
    const QSet<QUuid> incomingTemplateIDs = templateIDs(incoming);
    // A folder with the incoming ID would already be the target, so the first test catches a
    // template elsewhere that has that ID.
    if (otherIDs.contains(incoming.id) || otherIDs.intersects(incomingTemplateIDs)) {
        return std::unexpected(invalid(kEntangledFolder));
    }

    if (target < 0) {
        proposed.append(incoming);
        return outcomeFor(incoming, TemplateImportAction::add,
                          QStringLiteral("교체할 충돌이 없어 새 폴더로 추가합니다."));
    }
    TemplateImportOutcome outcome = outcomeFor(incoming, TemplateImportAction::replace,
                                               QStringLiteral("같은 이름 또는 ID의 기존 폴더를 교체합니다."));
    // Read before the assignment below, which would otherwise make this the incoming count.
    outcome.removedExistingTemplateCount = proposed[target].templates.size();
    proposed[target] = incoming;
    return outcome;
}

// All or nothing: one shared template ID skips the whole folder, and nothing is merged.
TemplateImportOutcome planSkip(const TemplateFolder& incoming, QList<TemplateFolder>& proposed) {
    QSet<QUuid> folderIDs, existingTemplateIDs;
    for (const auto& f : proposed) {
        folderIDs.insert(f.id);
        existingTemplateIDs.unite(templateIDs(f));
    }
    const QSet<QUuid> incomingTemplateIDs = templateIDs(incoming);

    // Every check runs, without stopping at the first hit, so the reason lists all the kinds of
    // collision. Folder and template IDs are held in separate sets to tell those kinds apart.
    QStringList collisions;
    if (hasFolderNamed(proposed, incoming.name))
        collisions.append(QStringLiteral("폴더 이름"));
    if (folderIDs.contains(incoming.id))
        collisions.append(QStringLiteral("폴더 ID와 기존 폴더 ID"));
    if (existingTemplateIDs.contains(incoming.id))
        collisions.append(QStringLiteral("폴더 ID와 기존 템플릿 ID"));
    if (incomingTemplateIDs.intersects(folderIDs))
        collisions.append(QStringLiteral("하위 템플릿 ID와 기존 폴더 ID"));
    if (incomingTemplateIDs.intersects(existingTemplateIDs)) {
        collisions.append(QStringLiteral("하위 템플릿 ID와 기존 템플릿 ID"));
    }
    if (!collisions.isEmpty()) {
        return outcomeFor(
            incoming, TemplateImportAction::skip,
            collisions.join(QStringLiteral(", ")) + QStringLiteral("가 겹쳐 폴더 전체를 건너뜁니다."));
    }
    proposed.append(incoming);
    return outcomeFor(incoming, TemplateImportAction::add, QStringLiteral("충돌 없이 새 폴더로 추가합니다."));
}

}  // namespace

TemplateLibraryResult<TemplateImportPlan> planImport(const QList<TemplateFolder>& incoming,
                                                     const QList<TemplateFolder>& base,
                                                     ImportConflictPolicy policy, const QUuid& id,
                                                     TemplateLibraryEncoder* encoder) {
    if (auto r = TemplateLibraryCodec::validate(incoming); !r)
        return std::unexpected(r.error());
    if (auto r = TemplateLibraryCodec::validate(base); !r)
        return std::unexpected(r.error());

    // The copy shares its data with the base until a planner first changes it; the base itself
    // goes into the plan untouched.
    QList<TemplateFolder> proposed = base;
    QList<TemplateImportOutcome> outcomes;
    for (const TemplateFolder& folder : incoming) {
        switch (policy) {
            case ImportConflictPolicy::rename:
                outcomes.append(planRename(folder, proposed));
                break;
            // The one policy that can refuse a folder; the first refusal drops the whole plan,
            // including folders already handled.
            case ImportConflictPolicy::replace: {
                auto outcome = planReplace(folder, proposed);
                if (!outcome)
                    return std::unexpected(outcome.error());
                outcomes.append(std::move(*outcome));
                break;
            }
            case ImportConflictPolicy::skip:
                outcomes.append(planSkip(folder, proposed));
                break;
        }
    }
    // A plan always describes a library that can be saved. What the encoder writes holds every rule
    // of the file; only when it refuses is the whole library written, for the reason.
    if (!encoder || !encoder->encode(proposed)) {
        if (auto bytes = TemplateLibraryCodec::encode(proposed); !bytes)
            return std::unexpected(bytes.error());
    }
    return TemplateImportPlan{id, incoming, base, policy, std::move(proposed), std::move(outcomes)};
}

// Compares in NFC but returns the name in its own spelling.
QString uniqueName(const QString& name, const QStringList& existing) {
    QSet<QString> taken;
    for (const QString& entry : existing) taken.insert(unicode::nfc(entry));
    if (!taken.contains(unicode::nfc(name)))
        return name;
    // Ends without a bound, since the taken names are finite and each n gives a new candidate: "A"
    // against "A" and "A (2)" stops at n = 3.
    for (qsizetype n = 2;; ++n) {
        // Concatenated, not formatted: the name may itself hold "%1".
        const QString candidate = name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!taken.contains(unicode::nfc(candidate)))
            return candidate;
    }
}

TemplateLibraryResult<qsizetype> folderIndex(const QUuid& id, const QList<TemplateFolder>& folders) {
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (folders[i].id != id)
            continue;
        // A second match clears the first, so duplicates and a missing ID share the failure below.
        if (found) {
            found.reset();
            break;
        }
        found = i;
    }
    if (!found)
        return std::unexpected(invalid(QStringLiteral("폴더를 하나로 식별할 수 없어 변경을 중단했습니다.")));
    return *found;
}

TemplateLibraryResult<TemplateLocation> templateLocation(const QUuid& id,
                                                         const QList<TemplateFolder>& folders) {
    QList<TemplateLocation> found;
    // Stops at the folder where a second match turns up, but finishes that folder first, so more
    // than two may be found.
    for (qsizetype f = 0; f < folders.size() && found.size() < 2; ++f) {
        for (qsizetype t = 0; t < folders[f].templates.size(); ++t) {
            if (folders[f].templates[t].id == id)
                found.append({f, t});
        }
    }
    if (found.size() != 1) {
        return std::unexpected(
            invalid(QStringLiteral("템플릿을 하나로 식별할 수 없어 변경을 중단했습니다.")));
    }
    return found.first();
}

QStringList describeChanges(const QList<TemplateFolder>& before, const QList<TemplateFolder>& after) {
    const auto named = [](const QString& name) { return QStringLiteral("‘%1’ 폴더").arg(name); };
    // Points into `before`, which must stay unchanged while the map is in use.
    QHash<QUuid, const TemplateFolder*> earlier;
    for (const TemplateFolder& folder : before) earlier.insert(folder.id, &folder);
    QStringList changes;
    for (const TemplateFolder& folder : after) {
        // Taking the entry out leaves only removed folders in the map at the end; an ID not found
        // gives null and counts as added.
        const TemplateFolder* was = earlier.take(folder.id);
        if (!was || *was != folder) changes.append(named(folder.name));
    }
    // Walks the list, not the map, because QHash has no defined order.
    for (const TemplateFolder& folder : before) {
        if (earlier.contains(folder.id)) changes.append(named(folder.name) + QStringLiteral(" 삭제"));
    }
    // No folder was added, changed or removed, yet the lists differ, so the order is what changed.
    if (changes.isEmpty() && before != after) changes.append(QStringLiteral("폴더 순서"));
    return changes;
}

}  // namespace TemplateLibraryEditor
}  // namespace vm
