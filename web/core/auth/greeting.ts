export interface Greeting {
  kicker: string;
  title: string;
  text: string;
}

export function greetingFor(hour: number): Greeting {
  if (hour < 12) {
    return { kicker: "BUENOS DÍAS", title: "Que hoy se venda solo.", text: "Tu caja está lista para empezar un gran día." };
  }
  if (hour < 19) {
    return {
      kicker: "BUENAS TARDES",
      title: "La mejor venta es la que sigue.",
      text: "Vuelve a tu caja: la tarde todavía tiene muchos clientes por atender.",
    };
  }
  return { kicker: "BUENAS NOCHES", title: "Cierra el día con broche de oro.", text: "Tu caja sigue lista para las últimas ventas del día." };
}
