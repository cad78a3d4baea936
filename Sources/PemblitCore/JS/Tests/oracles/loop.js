// Ordering scenarios for the event loop and promises, run by Node.js as the oracle.
// `node loop.js` runs every scenario in a fresh Node process and prints one JSON object:
// scenario name -> the list of labels in the order Node logged them.
// JSLoopTests.cpp mirrors each scenario, under the same name, on JSLoop and JSPromise.
// Timers that should fire in a given order are kept milliseconds apart, so that Node's own
// order does not depend on how busy the machine is.
'use strict';

const scenarios = {
    ticksBeforeMicrotasks(log) {
        Promise.resolve().then(() => log('p1'));
        process.nextTick(() => log('t1'));
        queueMicrotask(() => log('m1'));
        process.nextTick(() => log('t2'));
        log('sync');
    },
    tickQueuedByMicrotask(log) {
        queueMicrotask(() => {
            log('m1');
            process.nextTick(() => log('t-from-m1'));
            queueMicrotask(() => log('m3'));
        });
        queueMicrotask(() => log('m2'));
    },
    microtaskQueuedByTick(log) {
        process.nextTick(() => {
            log('t1');
            queueMicrotask(() => {
                log('m-from-t1');
                process.nextTick(() => log('t-from-m'));
            });
            process.nextTick(() => log('t3'));
        });
        process.nextTick(() => log('t2'));
    },
    timerClamping(log) {
        setTimeout(() => log('60ms'), 60);
        setTimeout(() => log('0ms'), 0);
        setTimeout(() => log('1ms'), 1);
        setTimeout(() => log('-5ms'), -5);
        setTimeout(() => log('NaN'), NaN);
        setTimeout(() => log('2^31'), 2147483648);
        setTimeout(() => log('30ms'), 30);
        const never = setTimeout(() => log('max'), 2147483647);
        setTimeout(() => clearTimeout(never), 90);
    },
    microtasksBetweenTimers(log) {
        setTimeout(() => {
            log('timer1');
            Promise.resolve().then(() => log('p-in-timer1'));
            process.nextTick(() => log('tick-in-timer1'));
            setTimeout(() => log('timer3'), 0);
        }, 1);
        setTimeout(() => log('timer2'), 1);
    },
    clearedTimers(log) {
        const a = setTimeout(() => log('a'), 1);
        setTimeout(() => log('b'), 1);
        const c = setTimeout(() => log('c'), 50);
        clearTimeout(a);
        clearTimeout(a);
        clearTimeout(undefined);
        setTimeout(() => clearTimeout(c), 1);
        setTimeout(() => log('d'), 100);
    },
    reactionsInOrder(log) {
        let resolve;
        const p = new Promise((r) => { resolve = r; });
        p.then((v) => { log('a' + v); queueMicrotask(() => log('m-from-a')); });
        p.then((v) => log('b' + v));
        p.then((v) => log('c' + v));
        setTimeout(() => { resolve(1); resolve(2); log('resolved'); }, 1);
    },
    lateRegistration(log) {
        const p = Promise.resolve(7);
        queueMicrotask(() => log('m1'));
        p.then((v) => log('then' + v));
        log('registered');
    },
    adoption(log) {
        const adopting = new Promise((r) => r(Promise.resolve('x')));
        adopting.then((v) => log('adopted-' + v));
        Promise.resolve().then(() => log('1')).then(() => log('2')).then(() => log('3')).then(() => log('4'));
    },
    adoptionOfPending(log) {
        let resolveInner;
        const inner = new Promise((r) => { resolveInner = r; });
        const outer = new Promise((r) => r(inner));
        outer.then((v) => log('outer-' + v));
        setTimeout(() => {
            resolveInner('y');
            Promise.resolve().then(() => log('1')).then(() => log('2')).then(() => log('3'));
        }, 1);
    },
    handlerReturnsPromise(log) {
        Promise.resolve().then(() => Promise.resolve('v')).then((v) => log('flat-' + v));
        Promise.resolve().then(() => 'plain').then((v) => log('plain-' + v));
        Promise.resolve().then(() => log('1')).then(() => log('2')).then(() => log('3')).then(() => log('4'));
    },
    rejectionPassThrough(log) {
        Promise.reject(new Error('boom'))
            .then(() => log('never'))
            .then(() => log('never2'))
            .catch((e) => log('caught-' + e.message));
        Promise.resolve().then(() => { throw new Error('thrown'); }).catch((e) => log('caught-' + e.message));
        Promise.resolve().then(() => log('1')).then(() => log('2')).then(() => log('3')).then(() => log('4'));
    },
    finallyOrder(log) {
        Promise.resolve('ok').finally(() => log('fin-ok')).then((v) => log('after-' + v));
        Promise.reject(new Error('bad')).finally(() => log('fin-bad')).catch((e) => log('after-' + e.message));
        Promise.resolve().then(() => log('1')).then(() => log('2')).then(() => log('3')).then(() => log('4'))
            .then(() => log('5')).then(() => log('6'));
    },
    executor(log) {
        const p = new Promise((resolve) => { log('executor'); resolve('e'); throw new Error('ignored'); });
        p.then((v) => log('then-' + v), () => log('rejected'));
        const q = new Promise(() => { throw new Error('exec-fail'); });
        q.catch((e) => log('caught-' + e.message));
        log('sync');
    },
    timerChainWithPromises(log) {
        const wait = (ms, label) => new Promise((r) => setTimeout(() => { log(label); r(label); }, ms));
        wait(20, 'w20').then((v) => { log('then-' + v); return wait(10, 'w10'); }).then((v) => log('then-' + v));
        wait(60, 'w60').then((v) => log('then-' + v));
        process.nextTick(() => log('tick'));
    },
};

const name = process.argv[2];
if (name) {
    const out = [];
    scenarios[name]((label) => out.push(String(label)));
    process.on('exit', () => process.stdout.write(JSON.stringify(out)));
} else {
    const { execFileSync } = require('child_process');
    const all = {};
    for (const key of Object.keys(scenarios))
        all[key] = JSON.parse(execFileSync(process.execPath, [__filename, key], { encoding: 'utf8' }));
    process.stdout.write(JSON.stringify(all, null, 1) + '\n');
}
