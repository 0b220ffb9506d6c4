// What a producer of link-login addresses does: the inverse of the server's
// unscrambler, with the server's default alphabet and key.
export const defaultAlphabet = 'qKGDe92jkLgcrXEVNCyisOPFQB65I7.nz8JUpaum4YlfZ10wAdhM_~Sobv-3WTxtHR';
export const defaultKey = 'vnwokzbdstfv';

// Each character of the alphabet moves forward by the position (from 1) of
// its key character, wrapping around; other characters stay but use up a key
// position.
export function scramble(text, key = defaultKey, alphabet = defaultAlphabet) {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const p = alphabet.indexOf(text[i]) + 1;
    if (p === 0) {
      out += text[i];
      continue;
    }
    let r = p + alphabet.indexOf(key[i % key.length]) + 1;
    if (r > alphabet.length) r -= alphabet.length;
    out += alphabet[r - 1];
  }
  return out;
}

// "yyyy:mm:dd:hh:nn" in local time.
export function loginStamp(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}:${two(date.getMonth() + 1)}:${two(date.getDate())}:` +
    `${two(date.getHours())}:${two(date.getMinutes())}`;
}

export function linkLoginPath(userName, password, stamp) {
  const query = new URLSearchParams({ username: userName, password: scramble(password), key: scramble(stamp) });
  return `/?${query}`;
}
