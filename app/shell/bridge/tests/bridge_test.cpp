// The bridge's checks over real sockets: token, Host, Origin, the served folders, the navigation
// permission, stylesheets, and calls in both directions.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bridge/BridgeServer.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "qvrtest/home.h"

namespace fs = std::filesystem;

namespace {

// The process's Qt application.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bridge_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Runs the event loop until the condition holds or two seconds pass.
template <class F> bool spinUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Writes a file, making its folder.
void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A page object that answers every method by echoing its name and argument types.
class EchoDispatch : public IDispatch {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT, LCID, DISPID* ids) override
    {
        ids[0] = std::wstring(names[0]) == L"Echo" ? 1 : DISPID_UNKNOWN;
        return ids[0] == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        std::wstring out;
        for (UINT i = p->cArgs; i > 0; --i)
            out += std::to_wstring(p->rgvarg[i - 1].vt) + L",";
        if (onInvoke)
            onInvoke();
        *result = VARIANT(out);
        return S_OK;
    }
    std::function<void()> onInvoke;
};

// The Qt warnings of a socket used after it closed ("QIODevice::read (QAbstractSocket): device not
// open"), recorded while the bridge runs and goes.
std::vector<std::string>& closedDeviceWarnings()
{
    static std::vector<std::string> seen;
    return seen;
}

// Records the closed-device warnings, passes every message on.
QtMessageHandler g_previousHandler = nullptr;
void recordClosedDevice(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("device not open")))
        closedDeviceWarnings().push_back(text.toStdString());
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// A bridge over a page folder and an image folder, with a "main" view.
class BridgeTest : public ::testing::Test {
protected:
    // Fills the folders and starts the server.
    void SetUp() override
    {
        app();
        closedDeviceWarnings().clear();
        g_previousHandler = qInstallMessageHandler(recordClosedDevice);
        root = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
        pages = root / "UIScripts";
        images = root / "IMG_DB";
        write(pages / "index.html", "<html><head><title>t</title></head><body>hi</body></html>");
        write(pages / "cred.xml", "<cred/>");
        write(pages / "CacheMgr.xml", "<c/>");
        write(pages / "CachedFiles" / "a.txt", "a");
        write(pages / "scriptLog" / "log.txt", "a");
        write(images / "dev.gif", "GIF89a");
        write(root / "secret.txt", "secret");
        fs::create_symlink(root / "secret.txt", pages / "link.txt");
        server = std::make_unique<BridgeServer>(pages, std::vector<fs::path>{images});
        ASSERT_TRUE(server->Start());
        host = "127.0.0.1:" + QByteArray::number(server->Port());
        token = server->BaseUrl().section('/', 3, 3).toLatin1();
        BridgeServer::ViewHooks hooks;
        hooks.dispatch = &dispatch;
        hooks.takeNavigation = [this] { return std::exchange(allowed, false); };
        ASSERT_TRUE(server->RegisterView("main", hooks));
    }

    // The bridge goes with its pages and connections; none of its sockets was used after it closed.
    void TearDown() override
    {
        server.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(g_previousHandler);
        EXPECT_TRUE(closedDeviceWarnings().empty()) << closedDeviceWarnings().front();
    }

    struct Reply {
        int status = 0;
        QByteArray headers;
        QByteArray body;
    };

    // Sends a GET with the headers and reads the whole answer.
    Reply get(const QByteArray& path, const QByteArray& hostHeader = {}, const QByteArray& extra = {})
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->Port());
        QByteArray buffer;
        QObject::connect(&s, &QTcpSocket::readyRead, [&] { buffer += s.readAll(); });
        s.write("GET " + path + " HTTP/1.1\r\nHost: " + (hostHeader.isEmpty() ? host : hostHeader) + "\r\n" +
                extra + "\r\n");
        Reply r;
        spinUntil([&] {
            qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            r.headers = buffer.left(end).toLower();
            qsizetype at = r.headers.indexOf("content-length: ");
            qsizetype length =
                at < 0 ? 0 : r.headers.mid(at + 16, r.headers.indexOf('\r', at) - at - 16).toLongLong();
            return buffer.size() >= end + 4 + length;
        });
        r.status = buffer.mid(9, 3).toInt();
        r.body = buffer.mid(buffer.indexOf("\r\n\r\n") + 4);
        return r;
    }

    QByteArray page(const QByteArray& rest) { return "/" + token + "/main/" + rest; }

    fs::path root, pages, images;
    EchoDispatch dispatch;
    bool allowed = false;
    std::unique_ptr<BridgeServer> server;
    QByteArray host, token;
};

TEST_F(BridgeTest, ServesPagesWithPolicyAndScriptOnly)
{
    Reply ok = get(page("index.html"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_NE(ok.headers.indexOf("content-security-policy: default-src 'self'; frame-ancestors 'self'"), -1);
    EXPECT_EQ(ok.headers.indexOf("access-control"), -1);
    EXPECT_NE(
        ok.body.indexOf("<head><script src=\"" + server->BaseUrl().toLatin1() + "main/bridge.js\"></script>"),
        -1);
    EXPECT_EQ(get(page("bridge.js")).status, 200);
    EXPECT_EQ(get(page("file") +
                  QUrl::toPercentEncoding(QString::fromStdString((images / "dev.gif").string()), "/"))
                  .status,
              200);

    struct Case {
        const char* what;
        QByteArray path;
        QByteArray host;
        int status;
    };
    QByteArray outside = QUrl::toPercentEncoding(QString::fromStdString((root / "secret.txt").string()), "/");
    const Case cases[] = {
        {"no token", "/main/index.html", {}, 404},
        {"another token",
         "/" + QByteArray(token).replace(0, 1, token[0] == 'a' ? "b" : "a") + "/main/index.html",
         {},
         404},
        {"unknown view", "/" + token + "/header/index.html", {}, 404},
        {"another Host", page("index.html"), "localhost:" + QByteArray::number(server->Port()), 403},
        {"another port in Host", page("index.html"), "127.0.0.1:1", 403},
        {"cred.xml", page("cred.xml"), {}, 404},
        {"cred.xml in other case", page("CRED.XML"), {}, 404},
        {"CacheMgr.xml", page("CacheMgr.xml"), {}, 404},
        {"CachedFiles", page("CachedFiles/a.txt"), {}, 404},
        {"scriptLog", page("scriptLog/log.txt"), {}, 404},
        {"dot-dot", page("..%2Fsecret.txt"), {}, 404},
        {"dot-dot segment", page("../secret.txt"), {}, 404},
        {"link out", page("link.txt"), {}, 404},
        {"full path outside", page("file") + outside, {}, 404},
        {"full path through dot-dot",
         page("file") +
             QUrl::toPercentEncoding(QString::fromStdString((pages / ".." / "secret.txt").string()), "/"),
         {},
         404},
        {"credentials by full path",
         page("file") + QUrl::toPercentEncoding(QString::fromStdString((pages / "cred.xml").string()), "/"),
         {},
         404},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(c.path, c.host).status, c.status) << c.what;
}

TEST_F(BridgeTest, TopLevelNavigationNeedsOneShotPermission)
{
    const QByteArray navigate = "Sec-Fetch-Mode: navigate\r\n";
    EXPECT_EQ(get(page("index.html"), {}, navigate).status, 204);
    allowed = true;
    EXPECT_EQ(get(page("index.html"), {}, navigate).status, 200);
    EXPECT_EQ(get(page("index.html"), {}, navigate).status, 204);
    EXPECT_EQ(get(page("index.html"), {}, "Sec-Fetch-Mode: no-cors\r\n").status, 200);
}

TEST_F(BridgeTest, ProgramsPageLoadsWhenAGivenUpNavigationTookThePermission)
{
    const QByteArray navigate = "Sec-Fetch-Mode: navigate\r\n";
    write(pages / "other.html", "<html><body>other</body></html>");
    // The program sends the page on, each time with the permission; the browser's requests for the
    // earlier ones, given up for the last, take it. The last page loads once for each time it was sent.
    struct Case {
        const char* what;
        std::vector<const wchar_t*> sent;
        std::vector<QByteArray> givenUp;
        QByteArray last;
    };
    const Case cases[] = {
        {"another page first",
         {L"other.html", L"index.html?screen=a#top"},
         {page("other.html")},
         page("index.html?screen=a")},
        {"the same page twice",
         {L"index.html?screen=a", L"index.html?screen=a"},
         {page("index.html?screen=a")},
         page("index.html?screen=a")},
    };
    for (const Case& c : cases) {
        for (const wchar_t* target : c.sent) {
            allowed = true;
            server->Navigate("main", target);
        }
        for (const QByteArray& earlier : c.givenUp)
            EXPECT_EQ(get(earlier, {}, navigate).status, 200) << c.what;
        EXPECT_EQ(get(c.last, {}, navigate).status, 200) << c.what;
        // Once loaded, it and anywhere else the page goes by itself need the permission.
        for (const QByteArray& elsewhere :
             {c.last, page("other.html"), page("index.html"), page("index.html?screen=b")})
            EXPECT_EQ(get(elsewhere, {}, navigate).status, 204) << c.what << ": " << elsewhere.constData();
        allowed = true;
        EXPECT_EQ(get(page("other.html"), {}, navigate).status, 200) << c.what;
        EXPECT_FALSE(allowed) << c.what;
        server->Navigate("main", L"other.html");
        EXPECT_EQ(get(page("other.html"), {}, navigate).status, 200) << c.what;
    }
}

TEST_F(BridgeTest, TransformsXmlByItsStylesheetInsideTheRoot)
{
    const std::string sheet =
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='html'/><xsl:template match='/'><html><head/><body>"
        "<xsl:value-of select='/tabs/tab'/><xsl:value-of select=\"document('%DOC%')/*\"/>"
        "</body></html></xsl:template></xsl:stylesheet>";
    auto withDoc = [&](const std::string& doc) {
        std::string s = sheet;
        return s.replace(s.find("%DOC%"), 5, doc);
    };
    write(pages / "tabs.xslt", withDoc("extra.xml"));
    write(pages / "extra.xml", "<x>more</x>");
    write(pages / "leak.xslt", withDoc((root / "outside.xml").string()));
    write(root / "outside.xml", "<x>LEAKED</x>");
    write(root / "far.xslt", withDoc("extra.xml"));
    const std::string pi = "<?xml version='1.0'?><?xml-stylesheet type='text/xsl' href='";
    write(pages / "tabs.xml", pi + "tabs.xslt'?><tabs><tab>Home</tab></tabs>");
    write(pages / "leak.xml", pi + "leak.xslt'?><tabs><tab>Home</tab></tabs>");
    write(pages / "far.xml", pi + "../far.xslt'?><tabs><tab>Home</tab></tabs>");
    write(pages / "dtd.xml", "<?xml version='1.0'?><!DOCTYPE tabs SYSTEM 'x.dtd'>" + pi.substr(21) +
                                 "tabs.xslt'?><tabs><tab>Home</tab></tabs>");
    write(pages / "plain.xml", "<tabs/>");

    Reply tabs = get(page("tabs.xml"));
    EXPECT_EQ(tabs.status, 200);
    EXPECT_NE(tabs.headers.indexOf("content-type: text/html"), -1);
    EXPECT_NE(tabs.body.indexOf("Homemore"), -1);
    EXPECT_NE(tabs.body.indexOf("bridge.js"), -1);
    Reply leak = get(page("leak.xml"));
    EXPECT_EQ(leak.body.indexOf("LEAKED"), -1);
    EXPECT_EQ(get(page("far.xml")).status, 404);
    EXPECT_EQ(get(page("dtd.xml")).status, 404);
    Reply plain = get(page("plain.xml"));
    EXPECT_EQ(plain.status, 200);
    EXPECT_NE(plain.headers.indexOf("content-type: application/xml"), -1);

    // An imported stylesheet's modes and parameters meet the importing one's.
    write(pages / "common.xslt",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:template match='tab' mode='row'><xsl:param name='p'/>[<xsl:value-of "
          "select='.'/>:<xsl:value-of select='$p'/>]</xsl:template></xsl:stylesheet>");
    write(pages / "rows.xslt",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:import href='common.xslt'/><xsl:output method='html'/><xsl:template "
          "match='/'><html><head/><body>"
          "<xsl:apply-templates select='/tabs/tab' mode='row'><xsl:with-param name='p'>x</xsl:with-param>"
          "</xsl:apply-templates></body></html></xsl:template></xsl:stylesheet>");
    write(pages / "rows.xml", pi + "rows.xslt'?><tabs><tab>Home</tab></tabs>");
    Reply rows = get(page("rows.xml"));
    EXPECT_EQ(rows.status, 200);
    EXPECT_NE(rows.body.indexOf("[Home:x]"), -1) << rows.body.toStdString();
}

// The pages of a home whose path holds a blank and letters beyond ASCII, which libxml2 resolves
// a stylesheet's references against as an escaped address.
class BridgeBeyondAscii : public BridgeTest {
protected:
    void SetUp() override
    {
        const fs::path data = qvrtest::currentHome().root() / "J\u00f6rg \u00dcbel" / "data";
        fs::create_directories(data);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        BridgeTest::SetUp();
    }
};

TEST_F(BridgeBeyondAscii, StylesheetsImportAndReadTheirFolder)
{
    ASSERT_NE(root.string().find("J\u00f6rg \u00dcbel"), std::string::npos) << root;
    write(pages / "common.xslt",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:template match='tab'>[<xsl:value-of select='.'/>]</xsl:template></xsl:stylesheet>");
    write(pages / "rows.xslt",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:import href='common.xslt'/><xsl:output method='html'/><xsl:template match='/'><html><head/>"
          "<body><xsl:apply-templates select='/tabs/tab'/><xsl:value-of select=\"document('extra.xml')/*\"/>"
          "</body></html></xsl:template></xsl:stylesheet>");
    write(pages / "extra.xml", "<x>more</x>");
    write(pages / "rows.xml", "<?xml version='1.0'?><?xml-stylesheet type='text/xsl' "
                              "href='rows.xslt'?><tabs><tab>Home</tab></tabs>");
    Reply rows = get(page("rows.xml"));
    EXPECT_EQ(rows.status, 200);
    EXPECT_NE(rows.body.indexOf("[Home]more"), -1) << rows.body.toStdString();
}

// A page's socket: what it received, and a call of its own.
struct PageSocket {
    QWebSocket socket;
    QStringList received;
    // Opens the view's socket with the Origin given, as the page at `shown` (an address of the
    // bridge's) when one is given.
    PageSocket(BridgeServer& server, const QString& origin, const QString& view = "main",
               const QString& shown = {})
        : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& t) { received << t; });
        QUrl url(server.BaseUrl().replace("http:", "ws:") + view + "/socket");
        if (!shown.isEmpty())
            url.setQuery("page=" + QString::fromLatin1(QUrl::toPercentEncoding(shown)));
        socket.open(url);
    }
};

TEST_F(BridgeTest, ANavigationThatReachedAPageAlreadyGoneIsSentToTheNextPage)
{
    write(pages / "other.html", "<html><body>other</body></html>");
    const QString own = "http://" + QString::fromLatin1(host);
    const QString base = server->BaseUrl() + "main/";
    const auto connectAs = [&](PageSocket& p) {
        return spinUntil([&] { return p.socket.state() == QAbstractSocket::ConnectedState; });
    };
    const auto navigation = [](const QString& url) {
        return QString::fromUtf8(BridgeMessage::Navigate(url));
    };
    PageSocket first(*server, own, "main", base + "index.html");
    ASSERT_TRUE(connectAs(first));
    // The first page goes on to the other page; the program's next navigation comes on the first
    // page's socket after the browser committed the other page, and is lost with the first page.
    server->Navigate("main", L"other.html");
    server->Navigate("main", L"index.html?screen=b");
    ASSERT_TRUE(spinUntil([&] { return first.received.size() == 2; }));
    PageSocket other(*server, own, "main", base + "other.html#top");
    ASSERT_TRUE(connectAs(other));
    ASSERT_TRUE(spinUntil([&] { return !other.received.empty(); }));
    EXPECT_EQ(other.received, QStringList{navigation(base + "index.html?screen=b")});
    // Once: a page showing another again is left where it is.
    PageSocket again(*server, own, "main", base + "other.html");
    ASSERT_TRUE(connectAs(again));
    // A page that is the one the program sent, its query written otherwise, gets nothing; nor does one
    // that does not say which page it is, nor the page the program then sent on its socket.
    PageSocket sent(*server, own, "main", base + "index.html?screen=%62");
    ASSERT_TRUE(connectAs(sent));
    server->Navigate("main", L"other.html");
    ASSERT_TRUE(spinUntil([&] { return sent.received.size() == 1; }));
    PageSocket unnamed(*server, own);
    ASSERT_TRUE(connectAs(unnamed));
    server->Navigate("main", L"index.html");
    ASSERT_TRUE(spinUntil([&] { return unnamed.received.size() == 1; }));
    PageSocket arrived(*server, own, "main", base + "index.html");
    ASSERT_TRUE(connectAs(arrived));
    // A round of the loop for any message on its way.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(again.received.empty()) << again.received.join(' ').toStdString();
    EXPECT_EQ(unnamed.received, QStringList{navigation(base + "index.html")});
    EXPECT_TRUE(arrived.received.empty()) << arrived.received.join(' ').toStdString();
}

TEST_F(BridgeTest, SocketsOfOtherOriginsAreClosed)
{
    const QString own = "http://" + QString::fromLatin1(host);
    for (const QString& origin : {QString("http://evil.example"),
                                  QString("http://localhost:%1").arg(server->Port()), QString("null")}) {
        PageSocket page(*server, origin);
        spinUntil([&] { return page.socket.state() == QAbstractSocket::UnconnectedState; });
        EXPECT_EQ(page.socket.state(), QAbstractSocket::UnconnectedState) << origin.toStdString();
    }
    PageSocket good(*server, own);
    ASSERT_TRUE(spinUntil([&] { return good.socket.state() == QAbstractSocket::ConnectedState; }));
    good.socket.sendTextMessage(R"({"id":7,"method":"Echo","args":["1",1,1.5,null,{}]})");
    ASSERT_TRUE(spinUntil([&] { return !good.received.empty(); }));
    EXPECT_EQ(good.received[0], R"({"hr":0,"id":7,"result":"8,3,5,1,0,"})");
    good.socket.sendTextMessage(R"({"id":8,"method":"Nope","args":[]})");
    ASSERT_TRUE(spinUntil([&] { return good.received.size() == 2; }));
    EXPECT_EQ(good.received[1], QString(R"({"hr":%1,"id":8,"result":""})").arg(quint32(DISP_E_UNKNOWNNAME)));
}

// A client text frame, masked with a fixed key or not.
QByteArray clientFrame(const QByteArray& payload, bool masked)
{
    QByteArray f(1, '\x81');
    const char mask = masked ? '\x80' : '\0';
    if (payload.size() < 126) {
        f.append(char(mask | payload.size()));
    } else {
        f.append(char(mask | 126));
        f.append(char(payload.size() >> 8));
        f.append(char(payload.size() & 0xFF));
    }
    if (!masked)
        return f + payload;
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    f.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        f.append(char(payload[i] ^ key[i % 4]));
    return f;
}

TEST_F(BridgeTest, AFrameTheClientDidNotMaskClosesTheConnectionUnanswered)
{
    int calls = 0;
    dispatch.onInvoke = [&] { ++calls; };
    QTcpSocket s;
    QByteArray in;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { in += s.readAll(); });
    s.connectToHost(QHostAddress::LocalHost, server->Port());
    s.write("GET /" + token + "/main/socket HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return in.contains("\r\n\r\n"); }));
    ASSERT_TRUE(in.startsWith("HTTP/1.1 101")) << in.toStdString();
    in.clear();
    // A masked call is answered; in pieces it is the same.
    const QByteArray call = clientFrame(R"({"id":1,"method":"Echo","args":[]})", true);
    s.write(call.left(3));
    s.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    s.write(call.mid(3));
    ASSERT_TRUE(spinUntil([&] { return in.contains(R"("id":1)"); }));
    EXPECT_EQ(calls, 1);
    // An unmasked one closes the connection (RFC 6455 5.1) with a protocol error, and is never run.
    in.clear();
    s.write(clientFrame(R"({"id":2,"method":"Echo","args":[]})", false));
    ASSERT_TRUE(spinUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }));
    in += s.readAll();
    EXPECT_EQ(in, QByteArray("\x88\x02\x03\xea", 4));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(calls, 1);
}

// Calls as pages send them are read without the JSON library; every frame, plain or not, reads as
// the library reads it.
TEST(BridgeMessageTest, PlainCallsReadAsTheJsonLibraryReadsThem)
{
    QByteArray many = "{\"id\":5,\"method\":\"E\",\"args\":[";
    for (int i = 0; i < BridgeMessage::kMaxArgs; ++i)
        many += QByteArray::number(i) + ",";
    const QByteArray atMost = many.chopped(1) + "]}";
    const QByteArray tooMany = many + "1]}";
    struct Case {
        QByteArray frame;
        bool call;
    } cases[] = {
        {R"({"args":["bench.control","click","some page data"],"id":1,"method":"onevent"})", true},
        {R"({"id":7,"method":"Echo","args":["a",1,-2,123456789,true,false,null,""]})", true},
        {R"({"id":0,"method":"Echo"})", true},
        {R"({"method":"Echo","args":[],"id":999999999999999})", true},
        {atMost, true},
        {tooMany, false},
        {R"({"id":9007199254740991,"method":"E"})", true},
        {R"({"id":01,"method":"E","args":[]})", false},
        {R"({"id":-1,"method":"E","args":[]})", false},
        {R"({"id":1.5,"method":"E","args":[]})", false},
        {R"({"id":1,"method":"","args":[]})", false},
        {QByteArray(R"({"id":1,"method":")") + QByteArray(257, 'm') + R"("})", false},
        {R"({"id":1,"method":"E","args":[-0,1e2,1.0,2147483648,-2147483649,1234567890]})", true},
        {R"({"id":1,"method":"E","args":["\u00e9","\"","\\"]})", true},
        {"{\"id\":1,\"method\":\"E\",\"args\":[\"\xc3\xa9\",\"\x7f\"]}", true},
        {"{\"id\":1,\"method\":\"E\",\"args\":[\"\xff\"]}", false},
        {R"({"id":1,"id":2,"method":"E"})", true},
        {R"({"id":1,"method":"E","args":[]} )", true},
        {R"( {"id":1,"method":"E","args":[]})", true},
        {R"({"id":1,"method":"E","args":[],"x":1})", true},
        {R"({"id":1,"method":"E","args":[[1],{}]})", true},
        {R"({"id":1,"method":"E","args":"x"})", false},
        {R"({"id":1,"method":"E","args":[1,]})", false},
        {R"({"id":1,"method":"E",})", false},
        {R"({"id":1,"method":"E")", false},
        {R"({"id":1,"method":"E","args":[tru]})", false},
        {R"({"id":1,"method":7})", false},
        {R"({"args":[]})", false},
        {R"({"id":3,"ok":true,"value":"v"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.toStdString());
        const BridgeMessage read = BridgeMessage::Read(c.frame);
        EXPECT_TRUE(read == BridgeMessage::ReadJson(c.frame));
        EXPECT_EQ(read.kind == BridgeMessage::Kind::Call, c.call);
    }
    const BridgeMessage m = BridgeMessage::Read(cases[1].frame);
    ASSERT_EQ(m.args.size(), 8u);
    EXPECT_EQ(m.args[0].vt, VT_BSTR);
    EXPECT_EQ(m.args[2].lVal, -2);
    EXPECT_EQ(m.args[4].vt, VT_BOOL);
    EXPECT_EQ(m.args[6].vt, VT_NULL);
}

TEST_F(BridgeTest, AMethodNameHoldingANulIsNoCall)
{
    EXPECT_EQ(BridgeMessage::Read(R"({"id":3,"method":"Echo\u0000x","args":[]})").kind,
              BridgeMessage::Kind::Invalid);
    int calls = 0;
    dispatch.onInvoke = [&] { ++calls; };
    PageSocket page(*server, "http://" + QString::fromLatin1(host));
    ASSERT_TRUE(spinUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
    page.socket.sendTextMessage(R"({"id":3,"method":"Echo\u0000x","args":[]})");
    page.socket.sendTextMessage(R"({"id":4,"method":"Echo","args":[]})");
    ASSERT_TRUE(spinUntil([&] { return !page.received.empty(); }));
    EXPECT_NE(page.received[0].indexOf(R"("id":4)"), -1);
    EXPECT_EQ(calls, 1);
}

TEST_F(BridgeTest, ProgramCallsKeepTypesAndFailWithoutAnswer)
{
    EXPECT_EQ(server->CallScript("main", L"f", nullptr, nullptr), IHtmlView::ScriptCall::NoDocument);
    PageSocket page(*server, "http://" + QString::fromLatin1(host));
    ASSERT_TRUE(spinUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
    // The page answers each call: a text, a number, a missing function, a failure.
    QObject::connect(&page.socket, &QWebSocket::textMessageReceived, [&](const QString& t) {
        QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
        QString call = o["call"].toString();
        QJsonObject a{{"id", o["id"]}, {"ok", call != "missing" && call != "fails"}};
        if (call == "text")
            a["value"] = "1";
        if (call == "number")
            a["value"] = 1;
        if (call == "missing")
            a["missing"] = true;
        if (call != "silent")
            page.socket.sendTextMessage(QJsonDocument(a).toJson());
    });
    VARIANT args[] = {VARIANT(LONG(2)), VARIANT(L"x")};
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT v;
    EXPECT_EQ(server->CallScript("main", L"text", &params, &v), IHtmlView::ScriptCall::Done);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal.str(), L"1");
    EXPECT_NE(page.received.last().indexOf(R"("args":["x",2])"), -1);
    EXPECT_EQ(server->CallScript("main", L"number", nullptr, &v), IHtmlView::ScriptCall::Done);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 1);
    EXPECT_EQ(server->CallScript("main", L"missing", nullptr, &v), IHtmlView::ScriptCall::UnknownMethod);
    EXPECT_EQ(server->CallScript("main", L"fails", nullptr, &v), IHtmlView::ScriptCall::Failed);
    server->SetScriptTimeout(200);
    EXPECT_EQ(server->CallScript("main", L"silent", nullptr, &v), IHtmlView::ScriptCall::Failed);
}

// A view that goes while the program's call waits for its page fails the call, even when the name
// the caller gave went with it.
TEST_F(BridgeTest, AViewThatGoesWhileItsCallWaitsFailsTheCall)
{
    PageSocket page(*server, "http://" + QString::fromLatin1(host));
    ASSERT_TRUE(spinUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(server->RegisterView("header", {}));
    auto name = std::make_unique<QString>(QString::fromLatin1("main"));
    QTimer::singleShot(50, [&] {
        server->UnregisterView(*name);
        name.reset();
    });
    EXPECT_EQ(server->CallScript(*name, L"silent", nullptr, nullptr), IHtmlView::ScriptCall::Failed);
    EXPECT_EQ(name, nullptr);
}

TEST_F(BridgeTest, PageCallsOfOneViewRunOneAtATime)
{
    PageSocket page(*server, "http://" + QString::fromLatin1(host));
    ASSERT_TRUE(spinUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
    // The first call waits on a page function; the second arrives meanwhile and must wait its turn.
    int running = 0, most = 0;
    bool first = true;
    dispatch.onInvoke = [&] {
        most = std::max(most, ++running);
        if (std::exchange(first, false)) {
            page.socket.sendTextMessage(R"({"id":2,"method":"Echo","args":[]})");
            server->SetScriptTimeout(300);
            server->CallScript("main", L"silent", nullptr, nullptr);
        }
        --running;
    };
    page.socket.sendTextMessage(R"({"id":1,"method":"Echo","args":[]})");
    ASSERT_TRUE(spinUntil([&] { return page.received.filter("\"hr\"").size() == 2; }));
    EXPECT_EQ(most, 1);
}

TEST_F(BridgeTest, APageCallThatCallsThePageGetsThePagesAnswerMeanwhile)
{
    PageSocket page(*server, "http://" + QString::fromLatin1(host));
    ASSERT_TRUE(spinUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
    // The page answers the program's call while its own call waits for the program.
    QObject::connect(&page.socket, &QWebSocket::textMessageReceived, [&](const QString& t) {
        QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
        if (o.contains("call"))
            page.socket.sendTextMessage(
                QJsonDocument(QJsonObject{{"id", o["id"]}, {"ok", true}, {"value", 42}}).toJson());
    });
    IHtmlView::ScriptCall answer = IHtmlView::ScriptCall::Failed;
    LONG value = 0;
    dispatch.onInvoke = [&] {
        VARIANT v;
        answer = server->CallScript("main", L"number", nullptr, &v);
        value = v.vt == VT_I4 ? v.lVal : 0;
    };
    page.socket.sendTextMessage(R"({"id":3,"method":"Echo","args":[]})");
    ASSERT_TRUE(spinUntil([&] { return !page.received.filter("\"hr\"").empty(); }));
    EXPECT_EQ(answer, IHtmlView::ScriptCall::Done);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(page.received.filter("\"hr\"")[0], R"({"hr":0,"id":3,"result":""})");
}

TEST_F(BridgeTest, LargeBodiesAndFramesPassTheRelayWhole)
{
    // More than the sockets hold at once, in both directions.
    std::string big;
    for (int i = 0; big.size() < 4u << 20; ++i)
        big += std::to_string(i) + '\n';
    write(pages / "big.txt", big);
    Reply r = get(page("big.txt"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), static_cast<qsizetype>(big.size()));
    EXPECT_TRUE(r.body == QByteArray::fromStdString(big));

    PageSocket p(*server, "http://" + QString::fromLatin1(host));
    ASSERT_TRUE(spinUntil([&] { return p.socket.state() == QAbstractSocket::ConnectedState; }));
    const QString arg(900 * 1024, QChar(u'x'));
    p.socket.sendTextMessage(R"({"id":5,"method":"Echo","args":[")" + arg + R"("]})");
    p.socket.sendTextMessage(R"({"id":6,"method":"Echo","args":[]})");
    ASSERT_TRUE(spinUntil([&] { return p.received.size() == 2; }));
    EXPECT_EQ(p.received[0], R"({"hr":0,"id":5,"result":"8,"})");
    EXPECT_EQ(p.received[1], R"({"hr":0,"id":6,"result":""})");
}

TEST_F(BridgeTest, AConnectionThatEndsWhileALinkRunsAnEventLoopGoesCleanly)
{
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = &dispatch;
    bool ran = false;
    bool back = false;
    // The link waits in an event loop of its own, as a dialog does; the page goes meanwhile.
    hooks.appCommand = [&](const QString&) {
        ran = true;
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        back = true;
    };
    ASSERT_TRUE(server->RegisterView("popup:wait", hooks));
    const QString origin = "http://" + QString::fromLatin1(host);
    {
        PageSocket page(*server, origin, "popup:wait");
        ASSERT_TRUE(spinUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
        page.socket.sendTextMessage(R"({"appcmd":"go"})");
        page.socket.flush();
        QTimer::singleShot(50, &page.socket, [&] { page.socket.abort(); });
        ASSERT_TRUE(spinUntil([&] { return back; }));
    }
    EXPECT_TRUE(ran);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The bridge goes on serving.
    PageSocket next(*server, origin);
    ASSERT_TRUE(spinUntil([&] { return next.socket.state() == QAbstractSocket::ConnectedState; }));
    next.socket.sendTextMessage(R"({"id":9,"method":"Echo","args":[]})");
    ASSERT_TRUE(spinUntil([&] { return !next.received.empty(); }));
    EXPECT_EQ(next.received[0], R"({"hr":0,"id":9,"result":""})");
}

} // namespace

TEST(BridgeMessageTest, CallResultsAreWrittenAsQtWritesTheirJson)
{
    std::wstring controls;
    for (wchar_t c = 0; c < 0x80; ++c)
        controls += c;
    const std::wstring texts[] = {
        L"",
        L"8,3,5,1,0,",
        controls,
        L"\"quoted\" \\ back/slash",
        L"caf\u00e9 \u65e5\u672c \U0001F600 \u2028 \ufeff \uffff",
        std::wstring{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                     static_cast<wchar_t>(0x110000), L'b'},
    };
    const qint64 ids[] = {0, 7, 9007199254740991};
    const quint32 codes[] = {0, 0x80020003u, 0xFFFFFFFFu};
    for (const std::wstring& text : texts)
        for (qint64 id : ids)
            for (quint32 hr : codes) {
                const QJsonObject qt{{"id", static_cast<double>(id)},
                                     {"hr", static_cast<double>(hr)},
                                     {"result", QString::fromStdWString(text)}};
                EXPECT_EQ(BridgeMessage::CallResult(id, static_cast<HRESULT>(hr), text),
                          QJsonDocument(qt).toJson(QJsonDocument::Compact))
                    << plat::toUtf8(text);
            }
}
