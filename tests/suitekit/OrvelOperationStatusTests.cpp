/*
 * Checks OrvelOperationStatus as a value: its factory functions fix the case and payload, and
 * headline, detail, host validation and cancel permission are all derived from those. Further
 * tests cover equality between statuses and the conversion of the two related enums to and from
 * their raw strings.
 */
#include <gtest/gtest.h>

#include "suitekit/OrvelOperationStatus.h"

using namespace vm;

TEST(OrvelOperationStatus, DerivedPropertiesOfEveryCase) {
    using S = OrvelOperationStatus;
    using V = OrvelHostValidation;
    // Among these rows, cancelling is allowed just for progress created with true, and validation
    // is confirmed just for success with hostConfirmed evidence; a local completion stays
    // notApplicable. A detail of std::nullopt means that the case has none, which differs from the
    // empty text that idle and the error row carry.
    struct Case {
        S status;
        QString headline;
        std::optional<QString> detail;
        V validation;
        bool allowsCancel;
    } cases[] = {
        {S::progress(QStringLiteral("복사하는 중"), false), QStringLiteral("복사하는 중"), std::nullopt,
         V::notApplicable, false},
        {S::progress(QStringLiteral("복사하는 중"), true), QStringLiteral("복사하는 중"), std::nullopt,
         V::notApplicable, true},
        {S::success(QStringLiteral("완료"), OrvelCompletionEvidence::localCompleted), QStringLiteral("완료"),
         std::nullopt, V::notApplicable, false},
        {S::success(QStringLiteral("완료"), OrvelCompletionEvidence::hostConfirmed), QStringLiteral("완료"),
         std::nullopt, V::confirmed, false},
        {S::sentUnconfirmed(QStringLiteral("보냄"), QStringLiteral("확인하지 못했습니다.")),
         QStringLiteral("보냄"), QStringLiteral("확인하지 못했습니다."), V::sentUnconfirmed, false},
        {S::error(QStringLiteral("실패"), QString()), QStringLiteral("실패"), QString(), V::notApplicable,
         false},
        {S::idle(), QStringLiteral("준비됨"), QString(), V::notApplicable, false},
        {S::cancelling(), QStringLiteral("취소하는 중…"), std::nullopt, V::notApplicable, false},
        {S::cancelled(), QStringLiteral("작업을 취소했습니다"), QStringLiteral("작업을 취소했습니다."),
         V::notApplicable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline.toStdString());
        EXPECT_EQ(c.status.headline(), c.headline);
        EXPECT_EQ(c.status.detail(), c.detail);
        EXPECT_EQ(c.status.detail().has_value(), c.detail.has_value());  // empty but present stays present
        EXPECT_EQ(c.status.hostValidation(), c.validation);
        EXPECT_EQ(c.status.allowsCancelRequest(), c.allowsCancel);
    }
}

TEST(OrvelOperationStatus, EqualityComparesCaseAndPayload) {
    using S = OrvelOperationStatus;
    const auto h = QStringLiteral("한글");
    // Decomposed, the two syllables of this text become six code points, which a plain QString
    // comparison would call different. Status equality therefore has to treat canonically
    // equivalent texts as the same.
    EXPECT_EQ(S::progress(h, true), S::progress(h.normalized(QString::NormalizationForm_D), true));
    EXPECT_NE(S::progress(h, true), S::progress(h, false));
    // Both sides carry the same two strings, so nothing but the case can tell them apart.
    EXPECT_NE(S::sentUnconfirmed(h, h), S::error(h, h));
    EXPECT_NE(S::error(h, h), S::error(h, QStringLiteral("다름")));
    EXPECT_NE(S::success(h, OrvelCompletionEvidence::localCompleted),
              S::success(h, OrvelCompletionEvidence::hostConfirmed));
    // A default-constructed status is idle, so a member that was not yet assigned reads as ready
    // rather than as running or failed.
    EXPECT_EQ(S::idle(), S());
    EXPECT_NE(S::cancelling(), S::cancelled());
}

TEST(OrvelOperationStatus, RawValuesRoundTripAndRejectOthers) {
    for (auto e : {OrvelCompletionEvidence::localCompleted, OrvelCompletionEvidence::hostConfirmed}) {
        EXPECT_EQ(orvelCompletionEvidenceFromRawValue(rawValue(e)), e);
    }
    for (auto v : {OrvelHostValidation::notApplicable, OrvelHostValidation::confirmed,
                   OrvelHostValidation::sentUnconfirmed}) {
        EXPECT_EQ(orvelHostValidationFromRawValue(rawValue(v)), v);
    }
    EXPECT_EQ(rawValue(OrvelHostValidation::sentUnconfirmed), QStringLiteral("sentUnconfirmed"));
    EXPECT_EQ(rawValue(OrvelCompletionEvidence::hostConfirmed), QStringLiteral("hostConfirmed"));
    // Parsing is exact: a missing text, a change of letter case, a trailing space and the name of
    // an OrvelHostValidation case are all refused rather than mapped to the nearest value.
    for (const char* bad : {"", "HostConfirmed", "hostConfirmed ", "confirmed"}) {
        EXPECT_FALSE(orvelCompletionEvidenceFromRawValue(QString::fromUtf8(bad))) << bad;
    }
    // The reverse mix-up: an evidence name must not parse as a validation.
    EXPECT_FALSE(orvelHostValidationFromRawValue(QStringLiteral("localCompleted")));
}
