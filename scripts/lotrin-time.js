// lotrin-time.js: the minutes a caller won or lost in Lotrin reach the
// caller's time on Synchronet, on the same call, once.
//
// Loaded around the door from ctrl/modopts.ini, section [xtrn:CODE]
// (Synchronet's installer adds these two keys from install-xtrn.ini):
//   eval_before_exec = load('/usr/local/share/lotrin/lotrin-time.js'); lotrin_time('before')
//   eval_after_exec = load('/usr/local/share/lotrin/lotrin-time.js'); lotrin_time('after')
//
// Before the door it writes a ticket in the node directory, LOTRIN.TKT:
// the node, the caller's user number, a random nonce and the time. The
// wrapper hands the nonce to the door, and the door, once it has settled
// the drop files, writes LOTRIN.RES with the node, the nonce and the
// minutes that reach the caller (won after the time bank took its part, or
// minus the minutes lost). After the door this module claims the result by
// renaming it to LOTRIN.CLM, checks it against its own ticket and applies
// it. A win goes to the caller's minute bank. A loss is taken from the
// minute bank first, where the wins went; what the bank cannot cover comes
// off this call's time and is counted as time used today, so that it costs
// as much for later calls as a win gives them. A result is applied at most
// once and only to the call whose ticket it names: one left by an earlier
// call is removed before the next door starts, and a claimed one is never
// read again.
//
// Where Synchronet keeps the minutes (v3.22): the minute bank is the user's
// record (user.security.minutes, changed with user.adjust_minutes()); the
// time left on a call is counted from bbs.start_time; the time used today
// (user.stats.timeon_today) cannot be set by a module, but at logoff
// Synchronet adds to it the minutes since bbs.logon_time, which a module may
// move. This module runs after the door also when the caller has hung up
// (bbs.online is then 0), and logoff comes after it, so a loss settled then
// is counted the same way.

// Run by Synchronet's installer (install-xtrn.ini): the two keys that load
// this module around the door with internal code `code`, in modopts.ini.
function lotrin_time_install(path, code) {
  var f = new File(system.ctrl_dir + "modopts.ini");
  if (!f.open(f.exists ? "r+" : "w+")) {
    print("cannot open " + f.name);
    return false;
  }
  var section = "xtrn:" + code;
  var ok = f.iniSetValue(section, "eval_before_exec", "load('" + path + "'); lotrin_time('before')") &&
           f.iniSetValue(section, "eval_after_exec", "load('" + path + "'); lotrin_time('after')");
  f.close();
  print((ok ? "Set" : "Could not set") + " eval_before_exec and eval_after_exec in [" + section + "] of " + f.name);
  return ok;
}

function lotrin_time(step) {
  var dir = system.node_dir;
  var ticket = dir + "LOTRIN.TKT";
  var result = dir + "LOTRIN.RES";
  var claimed = dir + "LOTRIN.CLM";

  function say(level, text) {
    log(level, "lotrin-time: " + text);
  }

  // The lines "key value" of a small file, as an object; null if unreadable.
  function readFields(name) {
    var f = new File(name);
    if (!f.open("r")) return null;
    var lines = f.readAll();
    f.close();
    var out = {};
    for (var i = 0; i < lines.length; i++) {
      var m = /^([a-z]+) (.*)$/.exec(lines[i].replace(/\r$/, ""));
      if (m) out[m[1]] = m[2];
    }
    return out;
  }

  // A loss of `lost` minutes: first out of the minute bank, then out of this
  // call's time (at once, down to nothing), which also counts at logoff as
  // that much more time used today: the call is taken to have begun that
  // much earlier. How the minutes were taken.
  function chargeLoss(lost) {
    bbs.user_sync();  // the bank as the user's record has it now
    var bank = Number(user.security.minutes);
    var fromBank = Math.min(lost, bank > 0 ? bank : 0);
    if (fromBank > 0) {
      user.adjust_minutes(-fromBank);
      bbs.user_sync();
    }
    var rest = lost - fromBank;
    if (rest > 0) {
      bbs.start_time -= rest * 60;
      bbs.logon_time -= rest * 60;
    }
    return {bank: fromBank, call: rest};
  }

  function nonce() {
    var hex = "";
    var f = new File("/dev/urandom");
    if (f.open("rb")) {
      var bytes = f.read(16);
      f.close();
      for (var i = 0; i < bytes.length; i++) hex += ("0" + bytes.charCodeAt(i).toString(16)).slice(-2);
    }
    if (hex.length != 32) return null;
    return hex;
  }

  if (step == "before") {
    // Whatever an earlier call left here is never applied.
    file_remove(result);
    file_remove(claimed);
    file_remove(ticket);
    var n = nonce();
    if (n === null) {
      say(3, "no random nonce: the game's result will not reach the caller's time");
      return;
    }
    var tmp = dir + "LOTRIN.TK~";
    var f = new File(tmp);
    if (!f.open("w")) {
      say(3, "cannot write " + tmp);
      return;
    }
    var written = f.writeln("node " + bbs.node_num) && f.writeln("user " + user.number) &&
                  f.writeln("nonce " + n) && f.writeln("time " + time());
    f.close();
    if (!written || !file_rename(tmp, ticket)) {
      file_remove(tmp);
      say(3, "cannot write " + ticket);
    }
    return;
  }

  if (step != "after") return;
  var t = readFields(ticket);
  // The claim: only one step can rename the result away.
  if (!file_rename(result, claimed)) {
    file_remove(ticket);
    return;
  }
  var r = readFields(claimed);
  var ok = t !== null && r !== null && /^[0-9a-f]{32}$/.test(t.nonce || "") &&
           t.nonce === r.nonce && String(bbs.node_num) === t.node && /^[0-9]{1,3}$/.test(r.node || "") &&
           parseInt(r.node, 10) === bbs.node_num &&
           String(user.number) === t.user && /^-?[0-9]{1,5}$/.test(r.minutes || "");
  if (!ok) {
    say(4, "a result in " + dir + " that is not this call's: not applied");
  } else {
    var m = parseInt(r.minutes, 10);
    if (m < 0) {
      var c = chargeLoss(-m);
      var how = c.bank + " from the minute bank";
      if (c.call > 0) how += ", " + c.call + " from this call and counted as used today";
      say(6, user.alias + " lost " + (-m) + " minutes in Lotrin: " + how);
    } else if (m > 0) {
      user.adjust_minutes(m);
      bbs.user_sync();
      say(6, user.alias + " won " + m + " minutes in Lotrin");
    }
  }
  file_remove(claimed);
  file_remove(ticket);
}
