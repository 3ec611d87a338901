/** The heading of a stock screen: the area it belongs to, its title and, when given, what it is for. */
export function StockHeader({ kicker, title, text }: { kicker: string; title: string; text?: string }) {
  return (
    <header className="stock-header">
      <p className="stock-header__kicker">{kicker}</p>
      <h1 className="stock-header__title">{title}</h1>
      {text ? <p className="stock-header__text">{text}</p> : null}
    </header>
  );
}
