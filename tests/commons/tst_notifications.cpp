/*
 * Exercises the local and distributed notification centers, the holders that remove registrations
 * when destroyed, and Published values with their Subscription tokens. Results are compared right
 * after a post or a set, with no event loop in between, so the tests depend on synchronous
 * delivery. Both centers outlive the single test, which is why registrations are given to a holder
 * or removed by hand.
 */
#include "DistributedNotificationsObserver.h"
#include "NotificationsObserver.h"
#include "Published.h"

#include <QtTest>
#include <memory>

class TestNotifications : public QObject {
    Q_OBJECT
private slots:
    void observerRemovesItsTokensWhenDestroyed() {
        auto& center = NotificationCenter::defaultCenter();
        // The center is shared by the process, so the test compares with the count it found
        // instead of assuming zero.
        const auto before = center.observerCount();
        int calls = 0;
        {
            NotificationsObserver holder;
            holder.add(center.addObserver("Ping", [&](const Notification&) { ++calls; }));
            holder.add(center.addObserver("Ping", [&](const Notification&) { ++calls; }));
            center.post("Ping");
            QCOMPARE(calls, 2);
            center.post("Other");
            QCOMPARE(calls, 2);
        }
        QCOMPARE(center.observerCount(), before);
        center.post("Ping");
        QCOMPARE(calls, 2);
    }

    void distributedObserverUsesDistributedCenter() {
        auto& local = NotificationCenter::defaultCenter();
        auto& distributed = NotificationCenter::distributedCenter();
        int localCalls = 0;
        const auto localToken =
            local.addObserver("Layout", [&](const Notification&) { ++localCalls; });
        int calls = 0;
        {
            DistributedNotificationsObserver holder;
            QCOMPARE(&holder.center(), &distributed);
            holder.add(distributed.addObserver("Layout", [&](const Notification&) { ++calls; }));
            distributed.post("Layout");
            QCOMPARE(calls, 1);
        }
        // With the holder gone, this post must leave calls at 1, while the local post below raises
        // localCalls from 0 to 1.
        distributed.post("Layout");
        local.post("Layout");
        QCOMPARE(calls, 1);
        QCOMPARE(localCalls, 1); // the local registration was left alone
        // No holder owns this token, and its callback refers to a local variable, so it must be
        // removed before the function returns.
        local.removeObserver(localToken);
    }

    void emptyObserverDoesNothing() {
        const auto before = NotificationCenter::defaultCenter().observerCount();
        { NotificationsObserver holder; }
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(), before);
    }

    void notificationCarriesObject() {
        auto& center = NotificationCenter::defaultCenter();
        QObject sender;
        QObject* got = nullptr;
        // Declared after got and therefore destroyed before it, so the callback is unregistered
        // while its target still exists.
        NotificationsObserver holder;
        holder.add(
            center.addObserver("SelectionChanged", [&](const Notification& n) { got = n.object; }));
        center.post("SelectionChanged", &sender);
        QCOMPARE(got, &sender);
        // A post without a sender carries null, which overwrites the pointer left by the previous
        // post.
        center.post("SelectionChanged");
        QCOMPARE(got, nullptr);
    }

    void publishedDeliversCurrentThenChanges() {
        Published<QStringList> list(QStringList{"a"});
        QList<QStringList> seen;
        {
            auto subscription = list.subscribe([&](const QStringList& v) { seen << v; });
            list.modify([](QStringList& v) { v << "b"; });
            list.set({});
            // Subscribing delivers {"a"} at once, modify delivers {"a", "b"}, and setting an empty
            // list delivers that too: three entries.
            QCOMPARE(seen, (QList<QStringList>{{"a"}, {"a", "b"}, {}}));
        }
        list.set({"c"});
        QCOMPARE(seen.size(), 3); // the subscription ended with its token
        QCOMPARE(list.subscriberCount(), 0u);
    }

    void subscriptionOutlivingPublisherIsHarmless() {
        Subscription token;
        {
            Published<int> value(1);
            token = value.subscribe([](int) {});
        }
        token.cancel();
        QVERIFY(!token.isActive());
    }

    void subscriberCancellingDuringDelivery() {
        Published<int> value(0);
        int second = 0;
        // Declared before a, whose callback refers to it, so that it outlives that subscription.
        Subscription b;
        auto a = value.subscribe([&](int v) {
            // The callback also runs with 0 while subscribing, when b is still empty; the test on
            // 1 limits cancelling to the later delivery.
            if (v == 1) {
                b.cancel();
            }
        });
        b = value.subscribe([&](int) { ++second; });
        QCOMPARE(second, 1);
        value.set(1);
        // The first subscriber cancels b while 1 is being delivered, so b must not be called
        // again: second stays at the 1 from its initial delivery rather than reaching 2.
        QCOMPARE(second, 1);
    }
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
