// The assistant welcomes a business once per browser, opening its chat at
// once. A test about something else starts with the welcome already seen:
// when the page stores the tenant it signed in to, the tenant's welcome flag
// is stored beside it. The text runs in the page, before the sign-in.
export const WELCOME_SEEN_SCRIPT = `(() => {
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (this === window.sessionStorage && String(key).startsWith("quarvel-pos:v1:tenant:")) {
      setItem.call(window.localStorage, "quarvel-pos:support-welcome:v1:" + encodeURIComponent(String(value)), "true");
    }
    return setItem.call(this, key, value);
  };
})();`;
