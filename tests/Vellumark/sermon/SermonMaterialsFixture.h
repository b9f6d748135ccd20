#pragma once

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThreadPool>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/sermon/BibleDisplayState.h"
#include "Vellumark/sermon/SermonMaterialInsertion.h"
#include "Vellumark/sermon/SermonMaterialsController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm::test {

// The worship-materials workspace over a small data set, a simulated Pages with one empty
// document and the person's clipboard, in virtual time. The 개역한글 Bible (창세기 1:3 has no
// record, so it is being checked and blocks export), the readings 1 and 7 and the hymns 1, 5 and
// 28 are loaded when the service is made; the NIV Bible loads only when asked for.
class SermonMaterialsFixture : public ::testing::Test {
public:
    static inline const QString kUserClipboard = QStringLiteral("사용자 클립보드");

    TestServices t;
    StatusLine status;
    BusyFlags busy;
    BibleDisplayState display{&t.preferences()};
    TemplateLibraryState templates;
    SermonMaterialsState state{&t.preferences()};
    ResourceBundle bundle{t.root() + QStringLiteral("/bundle")};
    MemoryResources files;
    SharedSermonDataService shared = makeService();
    SermonResourcePreparation preparation{access(), status};
    // A system font stand-in first, then a family and a face that is named but is not a family.
    FontIndex fonts{{FontFace{QStringLiteral("SystemSans"), QStringLiteral("System Sans"),
                              QStringLiteral("System Sans"), QStringLiteral("/nonexistent/system.ttf")},
                     FontFace{QStringLiteral("NanumMyeongjo"), QStringLiteral("나눔명조"),
                              QStringLiteral("나눔명조"), QStringLiteral("/nonexistent/myeongjo.ttf")},
                     FontFace{QStringLiteral("NanumGothic-Bold"), QStringLiteral("나눔고딕"),
                              QStringLiteral("나눔고딕 Bold"), QStringLiteral("/nonexistent/gothic-bold.ttf"),
                              0, Font::boldTrait, 200}}};
    SermonMaterialsController controller{SermonMaterialsContext{state, preparation, display, templates,
                                                                status, busy, *t.services().pagesBridge,
                                                                t.queue(), access()}};
    SermonMaterialInsertion insertion{controller, fonts};

    SermonMaterialsFixture() {
        t.pages().addWindow(
            {QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"), QString(), {0, 0}});
        t.pasteboard().setStringFromElsewhere(kUserClipboard);
    }
    ~SermonMaterialsFixture() override {
        // Loads still running on the thread pool read `files`.
        preparation.cancelAllSermonResourcePreparation();
        vm::backgroundThreads()->waitForDone();
    }

    SermonDataAccess access() {
        return [this]() -> const SharedSermonDataService& { return shared; };
    }

    SharedSermonDataService makeService() {
        files.put(QStringLiteral("BibleKoreanRevised"), jsonBytes(threeBookBibleJson()));
        const QJsonObject genesis =
            book(QStringLiteral("Genesis"), QStringLiteral("Gen"),
                 QJsonObject{{QStringLiteral("1"),
                              QJsonObject{{QStringLiteral("1"), QStringLiteral("In the beginning")},
                                          {QStringLiteral("2"), QStringLiteral("Now the earth")}}}},
                 2);
        files.put(QStringLiteral("BibleNIV"),
                  jsonBytes(bible(QStringLiteral("NIV"), QJsonArray{genesis}, 2)));
        const QJsonArray hymns{QJsonObject{{QStringLiteral("number"), 1},
                                           {QStringLiteral("title"), QStringLiteral("만복의 근원")},
                                           {QStringLiteral("lyrics"), QStringLiteral("만복의 근원 하나님")}},
                               QJsonObject{{QStringLiteral("number"), 5},
                                           {QStringLiteral("title"), QStringLiteral("이 세상의 모든 죄를")},
                                           {QStringLiteral("lyrics"), QString()}},
                               QJsonObject{{QStringLiteral("number"), 28},
                                           {QStringLiteral("title"), QStringLiteral("복의 근원 강림하사")},
                                           {QStringLiteral("lyrics"), QStringLiteral("복의 근원 강림하사")}}};
        files.put(QStringLiteral("Hymns"),
                  jsonBytes(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("hymns"), hymns}}));
        const QJsonArray lines{QJsonObject{{QStringLiteral("kind"), QStringLiteral("leader")},
                                           {QStringLiteral("text"), QStringLiteral("복 있는 사람은")}}};
        const QJsonArray readings{QJsonObject{{QStringLiteral("number"), 1},
                                              {QStringLiteral("title"), QStringLiteral("시편 1편")},
                                              {QStringLiteral("lines"), lines}},
                                  QJsonObject{{QStringLiteral("number"), 7},
                                              {QStringLiteral("title"), QStringLiteral("시편 23편")},
                                              {QStringLiteral("lines"), QJsonArray{}}}};
        files.put(
            QStringLiteral("ResponsiveReadings"),
            jsonBytes(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("readings"), readings}}));
        return std::make_shared<SermonDataService>(
            bundle, files.loader(), true,
            SermonDataService::Environment{bundle, t.root() + QStringLiteral("/support"), &t.queue()});
    }

    // A real picture of hymn `number` among the program's files, or bytes that are none.
    void putHymnPicture(qint64 number, bool decodable = true) {
        QByteArray bytes = "not a picture";
        if (decodable) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG");
        }
        const QString path = bundle.resourceDirectory + QStringLiteral("/HymnImages/") +
                             QString::asprintf("%03lld.jpg", static_cast<long long>(number));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Marks the three initial resources ready, as the window's appearance would.
    void prepareInitialResources() {
        for (const SermonDataResource& resource : SermonDataResource::initialResources())
            preparation.prepareSermonResource(resource, false);
        t.queue().runUntilIdle();
    }
    // Lets a started preparation end, wherever its outcome arrives.
    void settle(const SermonDataResource& resource) {
        settleUntil(t.queue(), [&] { return !preparation.hasRunningPreparation(resource); });
    }
    // Runs the Pages operation of an insertion or a copy to its end, in virtual time.
    void runPages() { t.queue().runUntilIdle(); }

    QString clipboard() { return t.pasteboard().string().value_or(QStringLiteral("<empty>")); }
};

}  // namespace vm::test
