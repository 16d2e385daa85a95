// Keeps a login session in cookies the way a game portal does: a session
// cookie for this visit and a persistent one that remembers the account. Both
// must survive a restart of the launcher. What the page sees is reported back
// to the site so that tests can read it.
(function () {
  function cookie(name) {
    var m = document.cookie.match(new RegExp('(?:^|; )' + name + '=([^;]*)'));
    return m ? decodeURIComponent(m[1]) : null;
  }
  var seen = document.cookie;
  if (!cookie('demo_session')) document.cookie = 'demo_session=s' + Date.now() + '; path=/';
  if (!cookie('demo_account')) {
    document.cookie = 'demo_account=player' + (Date.now() % 10000) + '; path=/; max-age=31536000';
  }
  var line = document.getElementById('cookie-line');
  if (line) line.textContent = seen ? '欢迎回来: ' + (cookie('demo_account') || '') : '首次登录';
  var page = location.pathname.split('/').pop();
  new Image().src = '/report?page=' + encodeURIComponent(page) + '&cookies=' + encodeURIComponent(seen);
})();
