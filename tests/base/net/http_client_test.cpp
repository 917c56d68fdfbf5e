#include "base/net/http_client.h"

#include "base/net/http_exchange.h"

#include "base/net/redirect_policy.h"
#include "base/net/url.h"
#include "standin/server.h"
#include "support/testing.h"

#define ZLIB_CONST
#include <zlib.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <future>
#include <thread>

namespace morvane {
namespace {

using namespace standin;

// A zlib stream of that many zero bytes, made without holding them.
QByteArray deflated_zeros(qint64 count) {
    const QByteArray zeros(1 << 20, '\0');
    QByteArray stream(1 << 16, Qt::Uninitialized);
    qsizetype used = 0;
    z_stream deflater{};
    deflateInit(&deflater, Z_BEST_SPEED);
    // Z_FINISH goes with the piece that brings count to zero, and ends the loop. For 200 MiB that
    // is 200 pieces of 1 MiB, the last one closing the stream; a count of 0 still makes one empty
    // piece and so a valid stream.
    for (int flush = Z_NO_FLUSH; flush != Z_FINISH;) {
        const qint64 piece = std::min<qint64>(count, zeros.size());
        count -= piece;
        flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        deflater.next_in = reinterpret_cast<const Bytef*>(zeros.constData());
        deflater.avail_in = static_cast<uInt>(piece);
        // Repeats while input is left over. In the last piece it also repeats while the output
        // space was filled completely, because deflate may then still hold bytes back.
        do {
            // Keeps at least 32 KiB of room for each call. Growing can move the buffer, so
            // next_out is taken from data() again every time round.
            if (stream.size() - used < (1 << 15))
                stream.resize(stream.size() * 2);
            deflater.next_out = reinterpret_cast<Bytef*>(stream.data() + used);
            deflater.avail_out = static_cast<uInt>(stream.size() - used);
            deflate(&deflater, flush);
            // avail_out is the room deflate did not use, so this is the total output of all pieces
            // so far, not only of this call.
            used = stream.size() - deflater.avail_out;
        } while (deflater.avail_in > 0 || (flush == Z_FINISH && deflater.avail_out == 0));
    }
    deflateEnd(&deflater);
    stream.truncate(used);
    return stream;
}

Response redirect_to(const QString& location) {
    return {.status = 302, .headers = {{"Location", location.toUtf8()}}};
}

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* method : {"GET", "POST"}) {
            // The answer shows what the server received: the token comes back as X-Seen and the
            // body after "got ", so a request without a body is answered with exactly "got ".
            server.route(method, "/echo", Access::Public, [](const Request& request) {
                return Response{.headers = {{"X-Seen", request.header("X-User-Token")}},
                                .body = "got " + request.body};
            });
        }
        // A fatal failure in SetUp keeps the test body from running against a server that does not
        // listen.
        ASSERT_TRUE(server.listen());
    }

    // Needs the base URL of the server, so it is called only once SetUp has made it listen.
    HttpRequest get(const QString& path = "/echo") const {
        return {.url = join_url(server.base_url(), path)};
    }

    HttpRequest post(const QByteArray& body) const {
        HttpRequest request = get();
        request.method = "POST";
        request.body = body;
        return request;
    }

    Server server{"secret"};
};

TEST_F(HttpClientTest, CarriesHeadersAndBodiesBothWays) {
    // 1.3 million bytes, too much to count on a single read, so both sides have to put the body
    // together from pieces.
    const QByteArray large = QByteArray("0123456789abc").repeated(100'000);
    HttpRequest request = post(large);
    request.headers = {{"X-User-Token", "secret"}};

    const auto answer = http_call(request);

    ASSERT_TRUE(answer);
    // The route sets X-Seen and the test asks for x-seen: finding a header must not depend on its
    // case.
    EXPECT_EQ(answer->header("x-seen"), "secret");
    // Compared inside EXPECT_TRUE, so a mismatch does not print two bodies of more than a
    // megabyte.
    EXPECT_TRUE(answer->body == "got " + large);
}

TEST_F(HttpClientTest, AnErrorStatusIsAnAnswerWithItsBody) {
    for (const int status : {400, 401, 404, 500}) {
        for (const HttpRequest& request : {get(), post("order")}) {
            // The path works as a prefix here: "/" also hits the requests to /echo. The fault is
            // added anew for each request, since the one before has used it up.
            server.faults().add("/", fault::status(status));
            const auto answer = http_call(request);
            ASSERT_TRUE(answer) << status;
            EXPECT_EQ(answer->status, status);
            EXPECT_TRUE(answer->body.contains("SCRIPTED_FAULT"));
        }
    }
}

TEST_F(HttpClientTest, APostThatMayHaveArrivedFailsAndIsNotSentAgain) {
    // The fault, then the reason code and the part of the message it must lead to.
    const struct {
        Fault fault;
        const char* code;
        const char* words;
    } cases[] = {
        {fault::Drop{}, "NETWORK_RESET", "connection reset"},
        {fault::CutBody{}, "NETWORK_RESET", "connection reset"},
        {fault::Stall{}, "NETWORK_TIMEOUT", "timed out"},
    };
    for (const auto& [fault, code, words] : cases) {
        const int earlier = server.request_count();
        server.faults().add("/", fault);
        HttpRequest request = post("order");
        // Only the stall runs into this limit; the other two must be reported as a reset, not as a
        // timeout.
        request.timeout = 500ms;

        const auto answer = http_call(request);

        ASSERT_FALSE(answer) << code;
        EXPECT_EQ(answer.error().reason_code(), code);
        EXPECT_TRUE(answer.error().message.contains(words));
        EXPECT_TRUE(answer.error().may_have_been_sent);
        // The count runs on through all cases, so each compares with its own start. A client that
        // quietly repeated the post would reach earlier + 2.
        EXPECT_EQ(server.request_count(), earlier + 1);
    }
}

TEST_F(HttpClientTest, ARequestThatNeverLeftSaysSo) {
    server.shut_down();
    HttpRequest smuggling = get();
    // Written out as it stands, the line break would end this header and begin a second one, so
    // the request must fail before anything is sent.
    smuggling.headers = {{"X-User-Token", "a\r\nX-Other: b"}};
    const std::pair<HttpRequest, NetFailure> cases[] = {
        {post("order"), NetFailure::Refused},
        {{.url = QUrl("file:///etc/passwd")}, NetFailure::InvalidUrl},
        {smuggling, NetFailure::Protocol},
    };
    for (const auto& [request, kind] : cases) {
        const auto answer = http_call(request);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, kind);
        EXPECT_FALSE(answer.error().may_have_been_sent);
    }
}

// Qt raises a failed reply's error and ends it in separate turns when its work is on another
// thread; a cancel, a stop or a deadline can come in between.
TEST_F(HttpClientTest, AnExchangeEndedAfterItsReplyFailedQuietlyDropsIt) {
    server.shut_down();
    QNetworkAccessManager network;
    HttpExchange exchange(network, get(), nullptr);
    int ended = 0;
    QObject::connect(&exchange, &HttpExchange::finished, [&](const HttpResult&) { ++ended; });
    // Qt makes the reply a child of its manager, which is how the test gets hold of a reply that
    // the exchange created.
    ASSERT_TRUE(wait_until([&] { return network.findChild<QNetworkReply*>() != nullptr; }));
    bool failed = false;
    QObject::connect(network.findChild<QNetworkReply*>(), &QNetworkReply::errorOccurred, [&] {
        failed = true;
        // Ends the exchange from inside the reply's error signal, so the reply's finished signal
        // comes after the abort.
        exchange.abort();
    });

    ASSERT_TRUE(wait_until([&] { return failed; }));
    // Runs the event loop a little longer, since a result delivered late would otherwise come
    // after the check.
    QTest::qWait(50);

    EXPECT_EQ(ended, 0);
}

// The failure may also be on its way from Qt's own thread when the exchange ends.
TEST_F(HttpClientTest, AnExchangeEndedWhileItsReplysFailureIsOnItsWayQuietlyDropsIt) {
    server.shut_down();
    QNetworkAccessManager network;
    int ended = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        HttpExchange exchange(network, get(), nullptr);
        QObject::connect(&exchange, &HttpExchange::finished, [&](const HttpResult&) { ++ended; });
        ASSERT_TRUE(wait_until([&] { return network.findChild<QNetworkReply*>() != nullptr; }));
        // One turn of the event loop gets the request going. The sleep then handles no events on
        // this thread, so a failure met by Qt's thread meanwhile is still waiting to be delivered
        // when abort() is called.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(100ms);

        exchange.abort();
        // Lets the waiting events be handled while the exchange still exists; its destructor runs
        // only at the end of the round.
        QTest::qWait(20);
    }

    EXPECT_EQ(ended, 0);
}

TEST_F(HttpClientTest, TheBodyLimitCountsInflatedBytes) {
    const QByteArray plain(2'000'000, 'a');
    // qCompress puts a four-byte length before the zlib stream. Without it, the rest is what HTTP
    // calls deflate.
    const QByteArray deflated = qCompress(plain).mid(4);
    const Response answers[] = {{.body = plain},
                                {.headers = {{"Content-Encoding", "deflate"}}, .body = deflated}};
    for (const Response& response : answers) {
        // Two uses, one for each of the two calls below.
        server.faults().add("/", fault::Answer{response}, 2);
        HttpRequest request = get();
        // A body of exactly the limit is still accepted: 2,000,000 bytes with a limit of
        // 2,000,000.
        request.max_body_bytes = plain.size();
        EXPECT_EQ(http_call(request).value().body.size(), plain.size());

        // Two million equal letters deflate to a few kilobytes, so a limit that counted the bytes
        // received would let the second answer through.
        request.max_body_bytes = 100'000;
        const auto answer = http_call(request);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, NetFailure::TooLarge);
    }

    // One that would inflate to 200 MiB must fail at the limit, not later or as something else.
    server.faults().add("/", fault::Answer{{.headers = {{"Content-Encoding", "deflate"}},
                                            .body = deflated_zeros(qint64{200} << 20)}});
    HttpRequest request = get();
    request.timeout = 5s;
    const auto answer = http_call(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, NetFailure::TooLarge);
}

TEST_F(HttpClientTest, ASinkTakesOnlyTheFinalBody) {
    Response redirect = redirect_to("/echo");
    redirect.body = "moved";
    server.faults().add("/", fault::Answer{redirect});
    QByteArray sunk;
    HttpRequest request = get();
    request.body_sink = [&](const QByteArray& piece, qint64 total) {
        sunk += piece;
        // True if "got " arrives in one piece and the total starts at the final body; with the
        // five bytes of "moved" counted in, it would be 9.
        return total == 4;
    };

    // What went to the sink is not kept in the answer as well.
    EXPECT_EQ(http_call(request).value().body, "");
    EXPECT_EQ(sunk, "got ");
}

TEST_F(HttpClientTest, ARedirectKeepsTheTokenOnlyWithinItsOrigin) {
    Server elsewhere("other");
    ASSERT_TRUE(elsewhere.listen());
    // Echoes the User-Agent, to show that a header without credentials does follow the redirect to
    // the other server.
    elsewhere.route("GET", "/", Access::Public, [](const Request& request) {
        return Response{.body = request.header("User-Agent")};
    });
    HttpRequest request = get("/moved");
    request.headers = {
        {"X-User-Token", "secret"}, {"Authorization", "Bearer secret"}, {"User-Agent", "test"}};

    server.faults().add("/moved", fault::Answer{redirect_to("/echo")});
    EXPECT_EQ(http_call(request).value().header("X-Seen"), "secret");

    // The other server answers 401 to any token but its own.
    server.faults().add("/moved", fault::Answer{redirect_to(elsewhere.base_url() + "/")});
    EXPECT_EQ(http_call(request).value().body, "test");

    // This path leads back to itself for as long as the fault stays, so the client must give up by
    // itself.
    server.faults().add("/moved", fault::Answer{redirect_to("/moved")}, FaultScript::UNTIL_CLEARED);
    EXPECT_EQ(http_call(request).error().kind, NetFailure::Protocol);
}

TEST(RedirectPolicy, NeverRepeatsAPostNorLeavesTls) {
    const auto moved_to = [](const char* location) {
        // A 307 asks for the same method again, so following one for a POST would send the order a
        // second time.
        return HttpResponse{.status = 307, .headers = {{"location", location}}};
    };
    const QUrl url("https://a.example/x");
    EXPECT_TRUE(redirected_request({.url = url}, moved_to("/y")));
    EXPECT_FALSE(redirected_request({.url = url, .method = "POST"}, moved_to("/y")));
    EXPECT_FALSE(redirected_request({.url = url}, moved_to("http://a.example/y")));
}

TEST_F(HttpClientTest, NothingIsDeliveredAfterCancelAndACallbackMayDestroyTheClient) {
    auto client = std::make_unique<HttpClient>();
    int unwanted = 0;
    const auto count = [&](const HttpResult&) { ++unwanted; };
    server.faults().add("/slow", fault::Stall{});
    client->cancel(client->send(get(), count));
    // Still stalled when the next callback destroys the client, so it must end without calling
    // back.
    client->send(get("/slow"), count);
    client->send(get(), [&](const HttpResult&) { client.reset(); });

    ASSERT_TRUE(wait_until([&] { return !client; }));
    // A complete further call leaves time for stray callbacks before they are counted.
    ASSERT_TRUE(http_call(get()));
    EXPECT_EQ(unwanted, 0);
}

TEST_F(HttpClientTest, AStopRequestEndsABlockedWorker) {
    server.faults().add("/", fault::Stall{});
    std::promise<HttpResult> answer;
    // Declared after the promise, so the worker is joined before the promise it writes to is
    // destroyed.
    std::jthread worker(
        [&](const std::stop_token& stop) { answer.set_value(http_call(get(), stop)); });
    // Once the server has counted the request, the stop meets a call that is waiting for its
    // answer and not one that has yet to begin.
    ASSERT_TRUE(wait_until([&] { return server.request_count() == 1; }));

    worker.request_stop();

    EXPECT_EQ(answer.get_future().get().error().kind, NetFailure::Cancelled);
}

} // namespace
} // namespace morvane
